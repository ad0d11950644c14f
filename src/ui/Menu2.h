#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One node of the front-panel menu tree: a screen (its title on the top row, its children on the three rows
// below) or one row of a screen (a plain entry, a value bound to a parameter, a command, a jump, a sub-menu).
// The node owns its texts and its two lists but not the children its list points to: subtrees are deleted
// with MenuClearChildren or MenuDeleteTree, and RemoveChild and DropPrompts only unlink. No lock of its own:
// the tree is built, changed and drawn under mainMutex.
class CMenu2 {
public:
    static constexpr size_t kTextLength = 20;
    // Counts are 8-bit: a node holds at most this many children and choices.
    static constexpr size_t kMaxEntries = 255;

    CMenu2() = default;
    // Deleting a node also clears every node table entry that points to it, so no table keeps an address a
    // later node may take.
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

    // Children. A child beyond 255 is refused (said on the console, false) and stays unlinked.
    bool AddChild(CMenu2* child);
    bool InsertChild(uint8_t n, CMenu2* child);
    // Unlinks child n; the child is neither deleted nor told. An n out of range changes nothing.
    void RemoveChild(uint8_t n);
    // Child n; beyond the list "ERROR: CMenu2::GetChild" and the parent.
    CMenu2* GetChild(uint8_t n);
    // The child under the cursor; null when there is none.
    CMenu2* CurrentChild();
    uint8_t GetChildCount() const { return i_childCount; }
    // Unlinks every child that is a password prompt; the others keep their order.
    void DropPrompts();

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
    void SetLink(CMenu2* node) { i_link = node; }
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
    // Links only: the children belong to the tree, not to this node.
    std::vector<CMenu2*> i_children;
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

// Deletes every child's subtree and the child, leaving the node without children. Null does nothing.
void MenuClearChildren(CMenu2* node);
// Deletes every child's subtree and the child but leaves the node's list as it was: only for a node that is
// deleted next. Null does nothing.
void MenuDeleteTree(CMenu2* node);
