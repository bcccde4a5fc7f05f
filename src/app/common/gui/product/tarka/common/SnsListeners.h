// What the social-network child screens tell the screen that opened them. A screen embeds one
// listener object per child, pointing back at itself; the child borrows it (never owns or
// deletes it) for as long as the child lives. GUI thread.
#pragma once

namespace vireo::gui::tarka::common {

class SnsCategoryList;

// The message editor: the edited text (borrowed for the call), or a cancel.
class SnsMsgEditListener {
public:
    virtual ~SnsMsgEditListener() = default;
    virtual void onDecided(const char* text) = 0;
    virtual void onCancelled() = 0;
};

// The post-category list: the list whose current category was picked, or a cancel.
class SnsCategorySelectListener {
public:
    virtual ~SnsCategorySelectListener() = default;
    virtual void onSelected(SnsCategoryList* list) = 0;
    virtual void onCancelled(SnsCategoryList* list) = 0;
};

// The free photo camera has closed.
class SnsCameraModeListener {
public:
    virtual ~SnsCameraModeListener() = default;
    virtual void onCameraModeClosed() = 0;
};

// The item menu's help and guide lines, shown by the screen that owns the help window.
class SnsItemMenuHelpListener {
public:
    virtual ~SnsItemMenuHelpListener() = default;
    virtual void setHelpText(const char* text) = 0;
    virtual void setGuideText(const char* text) = 0;
};

// A post was sent.
class SnsPostListener {
public:
    virtual ~SnsPostListener() = default;
    virtual void onPosted() = 0;
};

// A like was sent.
class SnsLikeListener {
public:
    virtual ~SnsLikeListener() = default;
    virtual void onLiked() = 0;
};

}  // namespace vireo::gui::tarka::common
