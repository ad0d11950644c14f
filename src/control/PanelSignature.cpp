// The PC write permission: whether a connection may write its method copy depends on the load mode and on
// the configuration signature or the load brackets it sent last. A consistency check of the PC's copy
// against this instrument, not access control.
#include <cstdlib>

#include "base/CheckedIndex.h"
#include "control/Panel.h"

namespace {

constexpr uint8_t kLoadModeIgnoreSignature = 0;
constexpr uint8_t kLoadModeBracketsWithdraw = 2;

}  // namespace

bool CPanel::CheckConfigSignature(uint8_t kind, uint32_t value) const { return value == GetConfigSignature(kind); }

void CPanel::SetCompWriteEnabled(uint8_t connection, uint8_t flag) { WriteAt(compWriteEnabled, connection, flag); }

uint8_t CPanel::IsCompWriteEnabled(uint8_t connection) const {
    return connection < kComputerCount ? compWriteEnabled[connection] : 1;
}

void CPanel::SetCompBrmFlag(uint8_t connection, uint8_t flag) { WriteAt(compBrmFlags, connection, flag); }
uint8_t CPanel::GetCompBrmFlag(uint8_t connection) const { return ReadAt(compBrmFlags, connection); }

void CPanel::TakeConfigSignature(uint16_t source, const char* text) {
    if (methodLoadMode == kLoadModeIgnoreSignature) {
        return;
    }
    // Read as a decimal number; what is not one reads 0, the signature of kind 0.
    const auto value = static_cast<uint32_t>(std::strtoll(text, nullptr, 10));
    const auto kind = static_cast<uint8_t>((value >> 16) & 0x0F);
    if (kind > 1) {
        return;
    }
    SetCompWriteEnabled(GetCompOfSource(source), CheckConfigSignature(kind, value) ? 1 : 0);
}

void CPanel::OpenMethodLoad(uint16_t source) {
    const uint8_t connection = GetCompOfSource(source);
    SetCompBrmFlag(connection, 1);
    if (methodLoadMode == kLoadModeBracketsWithdraw) {
        SetCompWriteEnabled(connection, 0);
    }
}

void CPanel::CloseMethodLoad(uint16_t source) {
    const uint8_t connection = GetCompOfSource(source);
    SetCompBrmFlag(connection, 0);
    SetCompWriteEnabled(connection, 1);
}

uint8_t CPanel::GetCompSlotOfClass(uint8_t addrClass) { return IsCompClass(addrClass) ? addrClass : 0; }

uint8_t CPanel::GetCompOfClass(uint8_t addrClass) { return IsCompClass(addrClass) ? addrClass : 0; }

uint8_t CPanel::GetCompOfSource(uint16_t source) {
    return IsCompClass(source) ? static_cast<uint8_t>(source - 1) : kNoConnection;
}

uint8_t CPanel::GetCompSlotOfComp(uint16_t source) { return IsCompClass(source) ? static_cast<uint8_t>(source) : 0; }

uint8_t CPanel::GetCompIndexOfClass(uint16_t addrClass) {
    return IsCompClass(addrClass) ? static_cast<uint8_t>(addrClass - 1) : 0;
}

uint8_t CPanel::GetPanelSlotOfClass(uint32_t addrClass) {
    return addrClass == METHOD_SLOT_NEW || addrClass == METHOD_SLOT_CURR ? static_cast<uint8_t>(addrClass) : 0;
}

bool CPanel::IsClassOfComp(uint8_t addrClass, uint16_t source) { return IsCompClass(addrClass) && addrClass == source; }
