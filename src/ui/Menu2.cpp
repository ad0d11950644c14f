#include "ui/Menu2.h"

#include <algorithm>
#include <memory>

#include "platform/Console.h"
#include "ui/MenuNodeTables.h"

CMenu2::~CMenu2() { ForgetMenuNode(this); }

void CMenu2::CopyText(Text& buffer, std::string_view text) {
    const size_t end = std::min(text.find('\0'), text.size());
    const size_t length = std::min(end, kTextLength);
    std::copy_n(text.data(), length, buffer.data());
    buffer[length] = '\0';
    buffer[kTextLength] = '\0';
}

bool CMenu2::AddCase(std::string_view text) {
    if (i_cases.size() >= kMaxEntries) {
        platform::Con().Print("ERROR: CMenu2::AddCase: too many choices\n");
        return false;
    }
    i_cases.emplace_back(text);
    i_caseCount = static_cast<uint8_t>(i_cases.size());
    return true;
}

std::string CMenu2::GetCase(uint8_t n) const { return n < i_cases.size() ? i_cases[n] : std::string(); }

bool CMenu2::AddChild(CMenu2* child) { return InsertChild(i_childCount, child); }

bool CMenu2::InsertChild(uint8_t n, CMenu2* child) {
    if (child == nullptr) {
        return false;
    }
    if (i_children.size() >= kMaxEntries) {
        platform::Con().Print("ERROR: CMenu2::AddChild: too many children\n");
        return false;
    }
    const size_t at = std::min<size_t>(n, i_children.size());
    i_children.insert(i_children.begin() + static_cast<std::ptrdiff_t>(at), child);
    i_childCount = static_cast<uint8_t>(i_children.size());
    return true;
}

void CMenu2::RemoveChild(uint8_t n) {
    if (n >= i_children.size()) {
        return;
    }
    i_children.erase(i_children.begin() + n);
    i_childCount = static_cast<uint8_t>(i_children.size());
}

CMenu2* CMenu2::GetChild(uint8_t n) {
    if (n >= i_childCount) {
        platform::Con().Print("ERROR: CMenu2::GetChild\n");
        return i_parent;
    }
    return i_children[n];
}

CMenu2* CMenu2::CurrentChild() {
    const unsigned s = static_cast<unsigned>(i_top) + i_cursorRow;
    const unsigned index = s > i_childCount ? s - i_childCount - 1 : s - 1;
    return index < i_children.size() ? i_children[index] : nullptr;
}

void CMenu2::DropPrompts() {
    for (size_t i = i_children.size(); i-- > 0;) {
        if (i_children[i]->IsPrompt() == 1) {
            RemoveChild(static_cast<uint8_t>(i));
        }
    }
}

void MenuClearChildren(CMenu2* node) {
    if (node == nullptr) {
        return;
    }
    const uint8_t count = node->GetChildCount();
    for (uint8_t i = 0; i < count; ++i) {
        std::unique_ptr<CMenu2> child(node->GetChild(0));
        MenuDeleteTree(child.get());
        node->RemoveChild(0);
    }
}

void MenuDeleteTree(CMenu2* node) {
    if (node == nullptr) {
        return;
    }
    for (uint8_t i = 0; i < node->GetChildCount(); ++i) {
        std::unique_ptr<CMenu2> child(node->GetChild(i));
        MenuDeleteTree(child.get());
    }
}
