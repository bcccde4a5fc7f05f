// The outfit colours the field's colour correction reads and writes: the database's table.
#pragma once

namespace vireo::field {
class FieldColorCorrectDatabase;
}

namespace vireo {

// The one instance the field is given; it lives as long as the program.
field::FieldColorCorrectDatabase* gameFieldOutfitColours();

}  // namespace vireo
