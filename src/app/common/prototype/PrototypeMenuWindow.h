// The facade's callers include this name; the class is the kit's window.
#pragma once
#include <app/common/prototype/Window.h>
