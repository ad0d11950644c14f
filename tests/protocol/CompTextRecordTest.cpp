/*
 * Checks both directions of the text record format used with the PC. ParseCompDataFrame splits a
 * frame body into entries: device name, device number, parameter name, value count, type letter
 * and values. SerializeTextCadr writes one TextCadr in that same format and reports bad raw-byte
 * entries on the console. Tables of worked cases fix the edge rules: truncated bodies, raw 'b'
 * entries that take an exact byte count, and saturating numbers. A seeded round trip then
 * serialises whole tables, frames them, cuts the stream into arbitrary reads, checks each body's
 * FCS-16 and parses it back, expecting every entry unchanged and in order.
 */
#include "protocol/CompTextRecord.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "link/LinkTestSupport.h"
#include "link/Fcs16.h"
#include "base/TextUtils.h"
#include "platform/sim/CaptureConsole.h"
#include "protocol/TextCadr.h"

using linktest::Bytes;

namespace {

// Flat copy of one parsed record plus the connection number the parser handed its callback; the
// defaulted == compares every field, so whole record lists can be checked with one EXPECT_EQ.
struct Parsed {
    std::string DevName;
    int DevNumber;
    std::string ParamName;
    int ValuesCount;
    std::string TypeLetter;
    std::vector<std::string> Values;
    // Filled from the callback's connection argument; the worked cases all expect 1 because Parse
    // defaults to connection 1.
    uint16_t connection = 0;

    bool operator==(const Parsed&) const = default;
};

// Prints a record as {dev|number|param|count|letter|[v1][v2]|conn} for failure messages; the
// brackets make empty or space-only values visible.
std::ostream& operator<<(std::ostream& out, const Parsed& p) {
    out << "{" << p.DevName << "|" << p.DevNumber << "|" << p.ParamName << "|" << p.ValuesCount << "|"
        << p.TypeLetter << "|";
    for (const std::string& v : p.Values) {
        out << "[" << v << "]";
    }
    return out << "|" << p.connection << "}";
}

// Collects the records in the order the callback receives them, turning Values into a
// std::vector<std::string> so records compare by content.
std::vector<Parsed> Parse(std::string_view body, uint16_t connection = 1) {
    std::vector<Parsed> records;
    ParseCompDataFrame(body, connection, [&](const CompTextRecord& r, uint16_t conn) {
        records.push_back({r.DevName, r.DevNumber, r.ParamName, r.ValuesCount, r.TypeLetter,
                           std::vector<std::string>(r.Values.begin(), r.Values.end()), conn});
    });
    return records;
}

// A count of -1 means "announce as many values as are given"; an explicit count lets a case
// announce a different number, as raw 'b' entries need: {"3F80"} with count 2 stands for two bytes
// carried in one hex string.
TextCadr MakeCadr(const std::string& dev, int number, const std::string& param, const std::string& type,
                  const std::vector<std::string>& values, int count = -1) {
    TextCadr cadr;
    cadr.DevName = dev;
    cadr.DevNumber = number;
    cadr.ParamName = param;
    cadr.TypeLetter = type;
    // Values are set by index, so value i of the list lands in slot i of the entry.
    for (size_t i = 0; i < values.size(); ++i) {
        cadr.Values.Set(i, values[i]);
    }
    cadr.ValuesCount = count < 0 ? static_cast<uint32_t>(values.size()) : static_cast<uint32_t>(count);
    return cadr;
}

std::string Serialize(const TextCadr& cadr) {
    std::string out;
    // SerializeTextCadr appends to its output, so starting from an empty string yields exactly one
    // entry's wire text.
    SerializeTextCadr(out, cadr);
    return out;
}

}  // namespace

// Trace of the first case "Vap1T1i25\t": text up to the first digit is the device name "Vap",
// digits give number 1, text up to the next digit is "T", then count 1, a one-character type "i",
// then each value closed by a TAB ("25"). A 'b' entry's count is a byte count and its bytes follow
// without a TAB, so "D1Pk3bxyz" yields one value "xyz" with count 1. An announced count of 0
// parses as one empty value. An entry cut off before its last TAB is dropped, but earlier entries
// are still delivered.
TEST(ParseCompDataFrameTest, WorkedExamples) {
    struct Case {
        std::string body;
        std::vector<Parsed> records;
    };
    const Case cases[] = {
        {"Vap1T1i25\t", {{"Vap", 1, "T", 1, "i", {"25"}, 1}}},
        {"N1Run0i\t", {{"N", 1, "Run", 0, "i", {""}, 1}}},
        {"Det2Range2f1.5\t3\t", {{"Det", 2, "Range", 2, "f", {"1.5", "3"}, 1}}},
        // More values announced than present: the body ends after the first TAB.
        {"X1P3s a\t", {{"X", 1, "P", 1, "s", {" a"}, 1}}},
        {"D1Pk3bxyz", {{"D", 1, "Pk", 1, "b", {"xyz"}, 1}}},
        {"D1Pk5bxy", {{"D", 1, "Pk", 1, "b", {"xy"}, 1}}},
        {"D1Pk0b", {{"D", 1, "Pk", 0, "b", {""}, 1}}},
        // Raw bytes may hold anything, TABs and digits included.
        {"D1Pk3b\t7\tA1B1i5\t", {{"D", 1, "Pk", 1, "b", {"\t7\t"}, 1}, {"A", 1, "B", 1, "i", {"5"}, 1}}},
        {"A1B1i5\tC2D1s7\t", {{"A", 1, "B", 1, "i", {"5"}, 1}, {"C", 2, "D", 1, "s", {"7"}, 1}}},
        // The second entry's last value lacks its TAB: the first stays applied.
        {"A1B1i5\tC2D2i7\t8", {{"A", 1, "B", 1, "i", {"5"}, 1}}},
        {"A1B1i", {}},
        {"no digits at all", {}},
        {"A1", {}},
        {"", {}},
        // A digit inside a device name starts the number.
        {"Ab2c1X1i5\t", {{"Ab", 2, "c", 1, "X", {"1i5"}, 1}}},
        // UTF-8 in the device name and after the parameter's first letter.
        {"Вап3TТемп1s25\t", {{"Вап", 3, "TТемп", 1, "s", {"25"}, 1}}},
        // Numbers too large for an int saturate instead of overflowing.
        {"A99999999999B99999999999b", {{"A", INT_MAX, "B", 1, "b", {""}, 1}}},
    };
    // The body is streamed into the gtest message so a failing case can be identified.
    for (const Case& c : cases) {
        EXPECT_EQ(Parse(c.body), c.records) << c.body;
    }
}

// Whatever connection number is passed in reaches the callback unchanged.
TEST(ParseCompDataFrameTest, ConnectionNumberIsPassedOn) {
    const std::vector<Parsed> records = Parse("Vap1T1i25\t", 3);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].connection, 3);
}

// Each case gives the expected wire text and console output. A 'b' value is a hex string turned
// into bytes: "3F80" becomes 0x3F 0x80, so a count of 2 matches. An odd-length string or a byte
// count that differs from the announced count leaves only the header "D1Pk2b" or "D1Pk3b" and logs
// an error. For 'F', every value yields four bytes: "41200000FF" is cut to its first four, giving
// 7 header + 8 = 15 bytes, while the bad "3F8" is logged and skipped, leaving 7 + 4 = 11.
TEST(SerializeTextCadrTest, EntriesByType) {
    struct Case {
        TextCadr cadr;
        std::string wire;
        std::string console;
    };
    Case cases[] = {
        {MakeCadr("Vap", 1, "T", "i", {"25"}), "Vap1T1i25\t", ""},
        {MakeCadr("N", 1, "Run", "i", {}), "N1Run0i\t", ""},
        {MakeCadr("Det", 2, "Range", "f", {"1.5", "3"}), "Det2Range2f1.5\t3\t", ""},
        // Only the first character of the type letter goes out.
        {MakeCadr("C", 1, "Version", "s1", {"2.1"}), "C1Version1s2.1\t", ""},
        {MakeCadr("D", 1, "Pk", "b", {"3F80"}, 2), std::string("D1Pk2b\x3F\x80", 8), ""},
        {MakeCadr("D", 1, "Pk", "b", {"3F8"}, 2), "D1Pk2b", "ERROR CExtPanel::CollectCompDataFrame: length not % 2\n"},
        {MakeCadr("D", 1, "Pk", "b", {"3F80"}, 3), "D1Pk3b",
         "ERROR CExtPanel::CollectCompDataFrame: ss length not equal 2 3\n"},
        {MakeCadr("S", 4, "Sig", "F", {"3F800000", "41200000FF"}), std::string("S4Sig2F\x3F\x80\x00\x00\x41\x20\x00\x00", 15),
         ""},
        {MakeCadr("S", 4, "Sig", "F", {"3F8", "41200000"}), std::string("S4Sig2F\x41\x20\x00\x00", 11),
         "ERROR CExtPanel::CollectCompDataFrame: ss length 3 3F8\n"
         "t_Cadrs->TextCadr[crTC].ValuesCount 2 kk 0 t_Cadrs->TextCadr[crTC].ParamName Sig\n"},
        // Without a type letter the entry would break the rest of the body.
        {MakeCadr("S", 4, "Sig", "", {"1"}), "", "ERROR CExtPanel::CollectCompDataFrame: no type letter Sig\n"},
    };
    for (const Case& c : cases) {
        // A fresh capture per case, so each comparison sees only that case's messages.
        platform::sim::CaptureConsole console;
        EXPECT_EQ(Serialize(c.cadr), c.wire) << c.wire;
        EXPECT_EQ(console.Text(), c.console) << c.wire;
    }
}

TEST(SerializeTextCadrTest, ValueCountBeyondTheEntryIsCut) {
    // Announces 500 values while setting only one.
    TextCadr cadr = MakeCadr("A", 1, "B", "s", {"x"}, 500);
    const std::string wire = Serialize(cadr);
    // The header carries 120 rather than 500: "A1B120sx" is name A, number 1, parameter B, count
    // 120, type s and the first value x. The 120 TABs show that every announced value, empty ones
    // included, is closed by a TAB.
    EXPECT_EQ(wire.substr(0, 8), "A1B120sx");
    EXPECT_EQ(std::count(wire.begin(), wire.end(), '\t'), 120);
}

namespace {

// Text drawn from letters, punctuation, Cyrillic UTF-8 and the PC frame's special bytes, never a digit.
std::string RandomName(std::mt19937& rng, size_t maxLength, bool letterFirst) {
    // No piece is a digit, because a digit would end a name early under the parser's rule.
    // Multi-byte UTF-8 and the frame's special bytes are included so the framing layer must carry
    // them through intact.
    static const std::vector<std::string> pieces = {"a", "Z", "q", "_", "~", "=", "*", " ", "}", "Т", "ё",
                                                    "\xC0", "\xC1", "\x7D", "-", "."};
    std::string text;
    if (letterFirst) {
        // Parameter names always start with an ASCII capital, while device names may be empty or
        // start with any piece.
        text += static_cast<char>('A' + rng() % 26);
    }
    // Between 0 and maxLength pieces; a UTF-8 piece adds more than one byte.
    for (size_t n = rng() % (maxLength + 1); n > 0; --n) {
        text += pieces[rng() % pieces.size()];
    }
    return text;
}

// Values of 0 to 11 bytes drawn from 0x20..0xFF, so they never hold a TAB, the terminator of
// non-'b' values.
std::string RandomValue(std::mt19937& rng) {
    std::string text;
    for (size_t n = rng() % 12; n > 0; --n) {
        unsigned char c = static_cast<unsigned char>(0x20 + rng() % 0xE0);
        // Byte 0x7F is swapped for '7', so it never appears in a value.
        if (c == 0x7F) {
            c = '7';
        }
        text += static_cast<char>(c);
    }
    return text;
}

}  // namespace

// Random tables go through the whole PC path: serialised into bodies of about 2 kB as the sending side cuts
// them, framed, cut into random reads, unframed, checked and parsed. Every entry comes back.
TEST(CompTextRoundTripTest, RandomTablesComeBackWhole) {
    // The fixed seed keeps every round reproducible.
    std::mt19937 rng(12345);
    for (int round = 0; round < 30; ++round) {
        auto table = std::make_unique<TextCadrTable>();
        std::vector<Parsed> expected;
        // Between 1 and 300 entries per table.
        const size_t entries = 1 + rng() % 300;
        for (size_t e = 0; e < entries; ++e) {
            TextCadr& cadr = NextTextCadr(*table);
            cadr.DevName = RandomName(rng, 4, false);
            // Half the device numbers are single digits and half span the whole non-negative int32
            // range; none is negative.
            cadr.DevNumber = static_cast<int32_t>(rng() % 2 ? rng() % 10 : rng() & 0x7FFFFFFF);
            cadr.ParamName = RandomName(rng, 6, true);
            Parsed p{cadr.DevName, cadr.DevNumber, cadr.ParamName, 0, "", {}, 2};
            // About one entry in four is raw: 0 to 39 random bytes sent as upper-case hex, with
            // ValuesCount equal to the byte count.
            if (rng() % 4 == 0) {
                Bytes raw(rng() % 40);
                for (uint8_t& b : raw) {
                    b = static_cast<uint8_t>(rng());
                }
                std::string hex;
                BytesToHexUpper(hex, raw.data(), static_cast<uint32_t>(raw.size()));
                cadr.TypeLetter = "b";
                cadr.Values.Set(0, hex);
                cadr.ValuesCount = static_cast<uint32_t>(raw.size());
                p.TypeLetter = "b";
                // Zero bytes parse back as count 0 with one empty value, as the worked case
                // "D1Pk0b" shows.
                p.ValuesCount = raw.empty() ? 0 : 1;
                p.Values = {std::string(raw.begin(), raw.end())};
            } else {
                // sizeof - 1 leaves out the string's terminating null, so one of the 11 letters is
                // picked.
                static const char letters[] = "isfdtTuUSeE";
                cadr.TypeLetter = std::string(1, letters[rng() % (sizeof letters - 1)]);
                // Starts at zero because AddTextCadrValue appends each value after the current
                // ones.
                cadr.ValuesCount = 0;
                for (size_t n = rng() % 6; n > 0; --n) {
                    const std::string value = RandomValue(rng);
                    AddTextCadrValue(cadr, value);
                    p.Values.push_back(value);
                }
                p.TypeLetter = cadr.TypeLetter;
                p.ValuesCount = static_cast<int>(p.Values.size());
                // An entry with no values parses back as one empty value, as in "N1Run0i\t".
                if (p.Values.empty()) {
                    p.Values = {""};
                }
            }
            // NextTextCadr hands out the next slot and IncTextCadrCount commits it; the ASSERT
            // stops the round if the table refuses.
            ASSERT_TRUE(IncTextCadrCount(*table));
            expected.push_back(p);
        }

        Bytes stream;
        std::string chunk;
        // Wraps the pending body in one frame, appends that frame to the stream and starts a new
        // body.
        auto flush = [&] {
            const Bytes frame = linktest::FrameBody(Bytes(chunk.begin(), chunk.end()));
            stream.insert(stream.end(), frame.begin(), frame.end());
            chunk.clear();
        };
        for (uint16_t e = 0; e < table->CadrCount(); ++e) {
            // The size check runs before each entry is added, so an entry never straddles two
            // frames and each body parses on its own; a body can exceed 2000 bytes by at most one
            // entry.
            if (chunk.size() > 2000) {
                flush();
            }
            SerializeTextCadr(chunk, table->Cadr(e));
        }
        // Sends the last body; it is never empty, since every table holds at least one entry.
        flush();

        linktest::CompReader reader;
        std::vector<Parsed> received;
        for (const Bytes& read : linktest::CutIntoReads(stream, rng, 3000)) {
            for (const Bytes& body : reader.Read(read)) {
                // Each body must hold at least the two check bytes; running FCS-16 over the body
                // including them must give kFcs16Good.
                ASSERT_GT(body.size(), 1u);
                ASSERT_EQ(Fcs16Update(kFcs16Init, body.data(), body.size()), kFcs16Good);
                // The two trailing check bytes are dropped before parsing.
                const std::string text(body.begin(), body.end() - 2);
                // Connection 2 matches the value stored in every expected record.
                for (const Parsed& p : Parse(text, 2)) {
                    received.push_back(p);
                }
            }
        }
        ASSERT_EQ(received.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(received[i], expected[i]) << "round " << round << " entry " << i;
        }
    }
}
