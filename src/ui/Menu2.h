// One node of the front-panel menu tree: a screen, a value row or a command, with what it is bound to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MenuTree;

// One node of the front-panel menu tree: a screen (its title on the top row, its children on the three rows
// below) or one row of a screen (a plain entry, a value bound to a parameter, a command, a jump, a sub-menu).
// A node owns its texts, its choices and its children, so a subtree goes with its node and nothing else frees
// a node. A node of a tree knows the tree (MenuTree): a child leaving it is forgotten by the tree's node
// tables and links first, and the tree moves what it shows off it. No lock of its own: the tree is built,
// changed and drawn under mainMutex.
class CMenu2 {
public:
    static constexpr size_t kTextLength = 20;
    // Counts are 8-bit: a node holds at most this many children and choices.
    static constexpr size_t kMaxEntries = 255;

    CMenu2() = default;
    ~CMenu2();
    CMenu2(const CMenu2&) = delete;
    CMenu2& operator=(const CMenu2&) = delete;

    int32_t GetClass() const { return i_class; }
    void SetClass(int32_t value) { i_class = value; }
    int32_t GetNumber() const { return i_number; }
    void SetNumber(int32_t value) { i_number = value; }
    int32_t GetParam() const { return i_param; }
    void SetParam(int32_t value) { i_param = value; }
    int32_t GetParam2() const { return i_param2; }
    void SetParam2(int32_t value) { i_param2 = value; }
    int32_t GetSub() const { return i_sub; }
    void SetSub(int32_t value) { i_sub = value; }
    int32_t GetSub2() const { return i_sub2; }
    void SetSub2(int32_t value) { i_sub2 = value; }

    // The texts keep at most 20 bytes (display code page), up to the first NUL of `text`.
    void SetTitle(std::string_view text) { CopyText(i_title, text); }
    const char* GetTitle() const { return i_title.data(); }
    void SetAltTitle(std::string_view text) { CopyText(i_altTitle, text); }
    const char* GetAltTitle() const { return i_altTitle.data(); }
    void SetValue2Text(std::string_view text) { CopyText(i_value2Text, text); }
    const char* GetValue2Text() const { return i_value2Text.data(); }
    void SetValueText(std::string_view text) { CopyText(i_valueText, text); }
    const char* GetValueText() const { return i_valueText.data(); }
    uint8_t GetUseAltTitle() const { return i_useAltTitle; }
    void SetUseAltTitle(uint8_t value) { i_useAltTitle = value; }

    // Choices. A choice beyond 255 is refused (said on the console); an index out of range reads empty.
    bool AddCase(std::string_view text);
    std::string GetCase(uint8_t n) const;
    std::string GetCurrentCase() const { return GetCase(i_caseValue); }
    uint8_t GetCaseValue() const { return i_caseValue; }
    void SetCaseValue(uint8_t value) { i_caseValue = value; }
    uint8_t GetCaseCount() const { return i_caseCount; }

    // Children. The node takes the child and becomes its parent (and its tree the child's tree); answers the
    // child. A child beyond 255 is refused (said on the console): it is freed and the answer is null.
    CMenu2* AddChild(std::unique_ptr<CMenu2> child);
    CMenu2* InsertChild(uint8_t n, std::unique_ptr<CMenu2> child);
    // Takes child n out of the node and of its tree (whose tables forget the subtree); dropped, the answer
    // frees it. An n out of range changes nothing and answers null.
    std::unique_ptr<CMenu2> RemoveChild(uint8_t n);
    // Frees every child with its subtree.
    void ClearChildren();
    // Child n; beyond the list "ERROR: CMenu2::GetChild" and the parent.
    CMenu2* GetChild(uint8_t n);
    // The position of `child` among the children; -1 when it is none of them.
    int IndexOf(const CMenu2* child) const;
    // The child under the cursor; null when there is none.
    CMenu2* CurrentChild();
    uint8_t GetChildCount() const { return i_childCount; }
    // Frees every child that is a password prompt; the others keep their order.
    void DropPrompts();
    // The tree the node belongs to; null for a node of no tree.
    MenuTree* GetTree() const { return i_tree; }
    // Makes the node and its subtree nodes of `tree` (the tree's root and list screens; a child takes its
    // parent's tree when it is added).
    void SetTree(MenuTree* tree);

    uint8_t GetTop() const { return i_top; }
    void SetTop(uint8_t value) { i_top = value; }
    uint8_t GetCursorRow() const { return i_cursorRow; }
    void SetCursorRow(uint8_t value) { i_cursorRow = value; }
    uint8_t HasValue2() const { return i_hasValue2; }
    void SetHasValue2(uint8_t value) { i_hasValue2 = value; }
    uint8_t HasValue() const { return i_hasValue; }
    // A shown first value is editable unless the maker clears that afterwards.
    void SetHasValue(uint8_t value) {
        i_hasValue = value;
        i_editable = 1;
    }
    uint8_t IsSubmenu() const { return i_isSubmenu; }
    void SetSubmenu(uint8_t value) { i_isSubmenu = value; }
    uint8_t GetKind() const { return i_kind; }
    void SetKind(uint8_t value) { i_kind = value; }
    uint8_t IsPrompt() const { return i_isPrompt; }
    void SetPrompt(uint8_t value) { i_isPrompt = value; }
    uint8_t IsSigned() const { return i_signed; }
    void SetSigned() { i_signed = 1; }
    // A secret (a password): what is typed into it shows as '*', and an edit never starts from its shown text.
    uint8_t IsSecret() const { return i_secret; }
    void SetSecret() { i_secret = 1; }
    uint8_t IsEditable() const { return i_editable; }
    void SetEditable() { i_editable = 1; }
    void ClearEditable() { i_editable = 0; }
    CMenu2* GetParent() const { return i_parent; }
    void SetParent(CMenu2* node) { i_parent = node; }
    CMenu2* GetLink() const { return i_link; }
    // The tree clears the link when the node it leads to leaves the tree.
    void SetLink(CMenu2* node);
    uint8_t IsLink() const { return i_isLink; }
    void SetIsLink(uint8_t value) { i_isLink = value; }
    uint8_t IsCommand() const { return i_isCommand; }
    void SetCommand(uint8_t value) { i_isCommand = value; }

private:
    using Text = std::array<char, kTextLength + 1>;
    static void CopyText(Text& buffer, std::string_view text);

    int32_t i_class = 0;
    int32_t i_number = 0;
    int32_t i_param = 0;
    int32_t i_param2 = 0;
    int32_t i_sub = 0;
    int32_t i_sub2 = 0;
    Text i_title{};
    Text i_altTitle{};
    Text i_value2Text{};
    Text i_valueText{};
    uint8_t i_useAltTitle = 0;
    std::vector<std::string> i_cases;
    uint8_t i_caseValue = 0;
    uint8_t i_caseCount = 0;
    std::vector<std::unique_ptr<CMenu2>> i_children;
    uint8_t i_childCount = 0;
    uint8_t i_top = 0;
    uint8_t i_cursorRow = 1;
    uint8_t i_hasValue2 = 0;
    uint8_t i_hasValue = 0;
    uint8_t i_isSubmenu = 0;
    uint8_t i_kind = 0;
    uint8_t i_isPrompt = 0;
    uint8_t i_signed = 0;
    uint8_t i_secret = 0;
    uint8_t i_editable = 0;
    CMenu2* i_parent = nullptr;
    CMenu2* i_link = nullptr;
    uint8_t i_isLink = 0;
    uint8_t i_isCommand = 0;
    MenuTree* i_tree = nullptr;

    // Out of the tree: the node and its subtree are forgotten by the tree and belong to none.
    void LeaveTree();
};

// Value kinds of a node (kind 61 marks a temporary list screen).
enum MenuKind : uint8_t {
    MENU_KIND_NUMBER = 0,
    MENU_KIND_CHOICE = 1,
    MENU_KIND_TIME = 2,
    MENU_KIND_DATE = 4,
    MENU_KIND_DOTTED = 5,
    MENU_KIND_LIST = 61,
};

// Frees every child with its subtree, leaving the node without children. Null does nothing.
void MenuClearChildren(CMenu2* node);
