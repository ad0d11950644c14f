// The sink through which an element submenu appends its rows, bound to the element's parameters.
#pragma once

#include <cstdint>
#include <string>

class CElement;
class CGasChannel;
class CMenu2;
class CPanel;

// Appends the rows of one element submenu to its node through the item factories. A node holds at most 255
// children: rows past that are not made, and one console line per build says so (the factories alone would
// print one for every row refused). Every row binds the sink's address class.
class MenuRowSink {
public:
    MenuRowSink(CMenu2* node, CPanel& panel, int32_t addrClass) : node_(node), panel_(panel), class_(addrClass) {}

    CMenu2* Node() const { return node_; }
    CPanel& Panel() const { return panel_; }
    int32_t Class() const { return class_; }
    // False once the node is full (or missing); the first refusal prints the line.
    bool Room();

    // An editable number (kind 0).
    CMenu2* Value(const std::string& title, const CElement& bound, int32_t code);
    // An editable choice (kind 1) with its texts from the code's value list.
    CMenu2* Choice(const std::string& title, const CElement& bound, int32_t code);
    // An editable number at a sub-index; `sign` marks a value that may be negative.
    CMenu2* Indexed(const std::string& title, const CElement& bound, int32_t code, int32_t sub, uint8_t sign = 0);
    CMenu2* IndexedChoice(const std::string& title, const CElement& bound, int32_t code, int32_t sub);
    // A choice whose Enter runs the binding as a command, shown under its alternative title.
    CMenu2* Command(const std::string& title, const std::string& altTitle, const CElement& bound, int32_t code);
    // The two read-only working values of a gas channel (class 0 whatever the sink's class).
    CMenu2* GasView(const std::string& title, const CGasChannel& gasChannel);
    // "Next" then "Back".
    void Closing();

private:
    CMenu2* node_;
    CPanel& panel_;
    int32_t class_;
    bool reported_ = false;
};

// Language text `id` (entry `entry`) in UTF-8; the factories convert titles for the display.
std::string MenuRowText(uint16_t id, uint16_t entry = 0);
