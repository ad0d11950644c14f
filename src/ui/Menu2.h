#pragma once

#include <string>

// One node of the front-panel menu tree. Until the menus exist the root carries only its title.
class CMenu2 {
public:
    static constexpr size_t kTitleLength = 20;

    // At most 20 characters of the text.
    void SetTitle(const std::string& text) { title = text.substr(0, kTitleLength); }
    const std::string& GetTitle() const { return title; }

private:
    std::string title;
};
