// The change queues and the table of notices a change brings for dependent parameters.
#include "services/ChangeQueues.h"

#include "model/Element.h"

namespace {

// Where a dependent notice points: the element of the notice, the instrument as a whole, or the
// chromatograph element.
enum class NoticeTarget : uint8_t { Same, Instrument, Chromatograph };

// One notice: the parameter number to queue, and which element its address takes.
struct DependentNotice {
    NoticeTarget target;
    uint32_t param;
};

// The parameters of one group and the notices each of them brings, in the order they are queued.
struct DependentRow {
    static constexpr size_t kMax = 5;

    // The array sizes give the counts, so a row's braces set paramCount and noticeCount. More than
    // five of either fails at compile time.
    template <size_t P, size_t N>
    constexpr DependentRow(const uint32_t (&p)[P], const DependentNotice (&n)[N])
        : paramCount(P), noticeCount(N) {
        static_assert(P <= kMax && N <= kMax);
        for (size_t i = 0; i < P; ++i) {
            params[i] = p[i];
        }
        for (size_t i = 0; i < N; ++i) {
            notices[i] = n[i];
        }
    }

    // Only the first paramCount entries are looked at, so the zero-filled unused entries never
    // match a parameter 0.
    bool Has(uint32_t param) const {
        for (size_t i = 0; i < paramCount; ++i) {
            if (params[i] == param) {
                return true;
            }
        }
        return false;
    }

    std::array<uint32_t, kMax> params{};
    size_t paramCount;
    std::array<DependentNotice, kMax> notices{};
    size_t noticeCount;
};

// Short aliases that keep each table row on one line.
constexpr NoticeTarget kSame = NoticeTarget::Same;
constexpr NoticeTarget kInst = NoticeTarget::Instrument;
constexpr NoticeTarget kChrom = NoticeTarget::Chromatograph;

// 163: the element's whole description again; 40: regulator links; 41, 42: every regulator; 45: every
// thermostat; 47: every in-port; 83: the chromatograph's heater power.
const DependentRow kDependentRows[] = {
    {{123, 139, 140, 141, 160}, {{kSame, 163}, {kInst, 40}, {kInst, 41}, {kInst, 42}, {kInst, 45}}},
    {{175, 264, 280, 353, 639}, {{kSame, 163}}},
    {{281, 283, 294}, {{kInst, 47}, {kInst, 40}, {kInst, 41}, {kInst, 42}, {kInst, 45}}},
    {{631, 632}, {{kChrom, 83}}},
    {{490}, {{kSame, 491}, {kSame, 492}}},
    {{491}, {{kSame, 490}, {kSame, 492}}},
    {{492}, {{kSame, 490}, {kSame, 491}}},
};

}  // namespace

// Source 1-3 maps to queue index 0-2. Source 0, or any number above 3, gives null.
ChangeQueues::Queue* ChangeQueues::QueueOf(uint8_t source) {
    return source >= 1 && source <= kQueueCount ? &queues[source - 1] : nullptr;
}

const ChangeQueues::Queue* ChangeQueues::QueueOf(uint8_t source) const {
    return source >= 1 && source <= kQueueCount ? &queues[source - 1] : nullptr;
}

void ChangeQueues::Add(const ParamAddress& address, uint8_t onlyOne, uint8_t source) {
    // With onlyOne set and a source that names no queue, the record is dropped. With onlyOne 0 the
    // source is not looked at and every queue gets the record.
    if (onlyOne != 0) {
        if (Queue* queue = QueueOf(source)) {
            queue->Push(address);
        }
        return;
    }
    for (Queue& queue : queues) {
        queue.Push(address);
    }
}

void ChangeQueues::Notify(const ParamAddress& address, uint8_t onlyOne, uint8_t source,
                          uint32_t chromatographNumber) {
    // The changed address is queued ahead of its notices. Param 631 queues itself, then Class
    // METHOD_SLOT_WORK, Number chromatographNumber, Param 83. Param 490 queues itself, then 491
    // and 492 with the same Class and Number.
    Add(address, onlyOne, source);
    for (const DependentRow& row : kDependentRows) {
        if (!row.Has(address.Param)) {
            continue;
        }
        for (size_t i = 0; i < row.noticeCount; ++i) {
            const DependentNotice& notice = row.notices[i];
            // A Same notice keeps the changed element's Class and Number. Every notice's fourth
            // field is 0, whatever the changed address held there.
            ParamAddress dependent{address.Class, address.Number, notice.param, 0};
            if (notice.target == NoticeTarget::Instrument) {
                dependent.Class = TYPE_NULL;
                dependent.Number = 0;
            } else if (notice.target == NoticeTarget::Chromatograph) {
                dependent.Class = METHOD_SLOT_WORK;
                dependent.Number = chromatographNumber;
            }
            // Each notice follows the same onlyOne and source as the change, so it reaches exactly
            // the queues the change reached.
            Add(dependent, onlyOne, source);
        }
        // Only the first row holding the parameter is used. In the table each parameter stands in
        // exactly one row.
        return;
    }
}

ParamAddress ChangeQueues::Pop(uint8_t source) {
    Queue* queue = QueueOf(source);
    if (queue == nullptr || queue->Empty()) {
        // An unknown source and an empty queue both answer with Class kNoChangeClass and zero in
        // the other fields.
        return ParamAddress{kNoChangeClass, 0, 0, 0};
    }
    return queue->Pop();
}

uint32_t ChangeQueues::Count(uint8_t source) const {
    const Queue* queue = QueueOf(source);
    // An unknown source counts as 0.
    return queue != nullptr ? static_cast<uint32_t>(queue->Size()) : 0;
}

bool ChangeQueues::HasQueued(uint8_t source, const ParamAddress& address) const {
    const Queue* queue = QueueOf(source);
    // The match compares Number, Class and Param only. An unknown source answers false.
    return queue != nullptr && queue->Any([&](const ParamAddress& queued) {
        return queued.Number == address.Number && queued.Class == address.Class && queued.Param == address.Param;
    });
}

void ChangeQueues::Clear(uint8_t source) {
    // An unknown source clears nothing.
    if (Queue* queue = QueueOf(source)) {
        queue->Clear();
    }
}
