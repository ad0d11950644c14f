// The frame builders the PC sender calls, by their place in the send order, as a table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CElement;
class CPanel;
class TextCadrTable;

// The frame builders the PC sender calls, by the place each takes in the send order. A builder appends its
// entries to the table for one PC connection; the sender frames and writes what it finds there.
struct CompBuildContext {
    CPanel& panel;
    TextCadrTable& table;
    uint8_t connection;   // PC connection 0-2
    uint8_t slot;         // its method slot, connection + 1
    uint8_t justSentAll;  // 1 during the first periodic pass after a full upload
    CElement* element;    // the element or channel a per-element builder is for; null otherwise
    uint32_t addrClass;   // the change an element builder answers (class and number)
    uint32_t addrNumber;
};
using CompFrameBuilder = void (*)(CompBuildContext& context);

enum class CompBuilder : uint8_t {
    ChannelStage,
    CurrentValues,
    GasChannel,
    DateTime,
    Status,
    Signal,
    SignalValues,
    RestoreData,
    FilePart,
    ExtDevStatus,
    RegulatorLinks,
    RegulatorMethod,
    RegulatorConfig,
    ThermostatConfig,
    ThermostatMethod,
    InPortConfig,
    InPortMethod,
    ElementCadrs,
    Ident,
    ChannelConfig,
    ChannelMethod,
    Settings,
    Boards,
    Lists,
    ElementConfig,
    ElementMethod,
    InjectorConfig,
    InjectorMethod,
    ExtDevConfig,
    ExtDevMethod,
    Errors,
    ConfigEnd,
    Count
};
constexpr size_t kCompBuilderCount = static_cast<size_t>(CompBuilder::Count);

struct CompBuilderRow {
    CompBuilder id;
    const char* name;
    // Null: the frame is not built yet; its place in the send order adds nothing.
    CompFrameBuilder build;
};

// One row per builder, in the order of CompBuilder.
extern const std::array<CompBuilderRow, kCompBuilderCount> kCompBuilders;

// The builders one link object calls: the rows above, of which a test may replace one to watch the sender.
class CompBuilders {
public:
    CompBuilders();
    void Set(CompBuilder id, CompFrameBuilder build) { builders_[static_cast<size_t>(id)] = build; }
    bool IsBuilt(CompBuilder id) const { return builders_[static_cast<size_t>(id)] != nullptr; }
    // Runs the builder; answers how many entries it added.
    uint16_t Run(CompBuilder id, CompBuildContext& context) const;

private:
    std::array<CompFrameBuilder, kCompBuilderCount> builders_{};
};
