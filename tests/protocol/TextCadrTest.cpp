#include "protocol/TextCadr.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/ParamDictionary.h"
#include "services/NameDictionary.h"

namespace {

using namespace std::string_literals;

// Fills the table with `count` committed entries of one value each.
void FillEntries(TextCadrTable& table, int count) {
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(TextCadrHasRoom(table));
        TextCadr& cadr = NextTextCadr(table);
        // Moved in from std::string: g++ 12 at -O2 warns falsely (-Wrestrict) on assigning a literal here.
        cadr.DevName = "T"s;
        cadr.DevNumber = i + 1;
        cadr.ParamName = "TSET"s;
        cadr.TypeLetter = "f"s;
        AddTextCadrValue(cadr, std::to_string(i));
        ASSERT_TRUE(IncTextCadrCount(table));
    }
}

TEST(TextCadrTable, NewTableIsEmptyAndHoldsNoValueStorage) {
    TextCadrTable table;
    EXPECT_EQ(table.CadrCount(), 0);
    EXPECT_EQ(table.DevNames().KeyCount(), 0u);
    EXPECT_EQ(table.Params().IdCount(), 0u);
    for (size_t i = 0; i < kTextCadrCapacity; ++i) {
        ASSERT_EQ(table.Cadr(i).ValuesCount, 0u) << i;
        ASSERT_EQ(table.Cadr(i).Values.Held(), 0u) << i;
        ASSERT_EQ(table.Cadr(i).DevNumber, 0) << i;
        ASSERT_TRUE(table.Cadr(i).DevName.empty()) << i;
    }
    // A long-lived table must stay small: no preallocated 120 texts per entry.
    EXPECT_LT(sizeof(TextCadr) * (kTextCadrCapacity + 1), 512u * 1024u);
}

TEST(TextCadrTable, AcceptsThe2000thEntryAndRefusesThe2001st) {
    TextCadrTable table;
    FillEntries(table, 1999);
    EXPECT_TRUE(TextCadrHasRoom(table));
    FillEntries(table, 1);
    EXPECT_EQ(table.CadrCount(), 2000);
    EXPECT_FALSE(TextCadrHasRoom(table));

    // A writer that skips the room test gets an entry outside the frame and cannot commit it.
    TextCadr& spare = NextTextCadr(table);
    EXPECT_NE(&spare, &table.Cadr(1999));
    spare.DevName = "X";
    AddTextCadrValue(spare, "lost");
    EXPECT_FALSE(IncTextCadrCount(table));
    EXPECT_EQ(table.CadrCount(), 2000);
    EXPECT_EQ(table.Cadr(1999).DevName, "T");
    EXPECT_EQ(table.Cadr(1998).Values[0], "1998");
    EXPECT_EQ(table.Cadr(1999).Values[0], "0");
    EXPECT_EQ(table.Cadr(1999).ValuesCount, 1u);
}

TEST(TextCadr, The120thValueIsStoredThe121stDropped) {
    TextCadr cadr;
    for (int i = 0; i < 119; ++i) {
        ASSERT_TRUE(AddTextCadrValue(cadr, std::to_string(i)));
    }
    EXPECT_TRUE(AddTextCadrValue(cadr, "last"));
    EXPECT_EQ(cadr.ValuesCount, 120u);
    EXPECT_FALSE(AddTextCadrValue(cadr, "extra"));
    EXPECT_EQ(cadr.ValuesCount, 120u);
    EXPECT_EQ(cadr.Values[0], "0");
    EXPECT_EQ(cadr.Values[119], "last");
    EXPECT_EQ(cadr.Values[120], "");
    EXPECT_EQ(cadr.Values.Held(), 120u);
    EXPECT_FALSE(cadr.Values.Set(120, "beyond"));
}

TEST(TextCadr, ByteCountBeyond120DropsFurtherValues) {
    // A "b" entry counts bytes, so its ValuesCount may exceed 120; no text value may follow.
    TextCadr cadr;
    cadr.TypeLetter = "b";
    cadr.Values.Set(0, std::string(2 * 200, 'A'));
    cadr.ValuesCount = 200;
    EXPECT_FALSE(AddTextCadrValue(cadr, "x"));
    EXPECT_EQ(cadr.ValuesCount, 200u);
    EXPECT_EQ(cadr.Values.Held(), 1u);
}

TEST(TextCadr, ControlBytesInValuesBecomeSpaces) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\tb", "a b"},
        {"name\t1\tFP\t1\ti\t0", "name 1 FP 1 i 0"},
        {"line\r\n", "line  "},
        {std::string("nul\0byte", 8), "nul byte"},
        {"del\x7f", "del "},
        {"\x01\x1f", "  "},
        {"\xd0\x9f\xd0\xb8\xd0\xba \xc2\xb0" "C", "\xd0\x9f\xd0\xb8\xd0\xba \xc2\xb0" "C"},  // UTF-8 stays
    };
    for (const Case& c : cases) {
        TextCadr cadr;
        AddTextCadrValue(cadr, c.in);
        EXPECT_EQ(cadr.Values[0], c.out);
        cadr.Values.Set(5, c.in);
        EXPECT_EQ(cadr.Values[5], c.out);
    }
}

TEST(TextCadrTable, ClearResetsCountsAndKeepsTexts) {
    TextCadrTable table;
    FillEntries(table, 3);
    AddTextCadrValue(table.Cadr(1), "second");
    // A half-built entry past the count is reset too.
    AddTextCadrValue(NextTextCadr(table), "pending");

    ClearTextCadr(table);
    EXPECT_EQ(table.CadrCount(), 0);
    EXPECT_EQ(table.DevNames().KeyCount(), 0u);
    EXPECT_EQ(table.Params().IdCount(), 0u);
    for (size_t i = 0; i < kTextCadrCapacity; ++i) {
        ASSERT_EQ(table.Cadr(i).ValuesCount, 0u) << i;
    }
    EXPECT_EQ(table.Cadr(1).DevName, "T");
    EXPECT_EQ(table.Cadr(1).Values[1], "second");
    EXPECT_EQ(table.Cadr(3).Values[0], "pending");

    // The next adder starts again at the first value.
    TextCadr& cadr = NextTextCadr(table);
    EXPECT_EQ(&cadr, &table.Cadr(0));
    AddTextCadrValue(cadr, "new");
    EXPECT_EQ(cadr.ValuesCount, 1u);
    EXPECT_EQ(cadr.Values[0], "new");
}

TEST(TextCadrTable, ClearOfAFullTableMakesRoomAgain) {
    TextCadrTable table;
    FillEntries(table, kTextCadrCapacity);
    AddTextCadrValue(NextTextCadr(table), "lost");
    ClearTextCadr(table);
    EXPECT_TRUE(TextCadrHasRoom(table));
    EXPECT_EQ(NextTextCadr(table).ValuesCount, 0u);
    FillEntries(table, kTextCadrCapacity);
    EXPECT_EQ(table.CadrCount(), kTextCadrCapacity);
}

TEST(TextCadr, CopyWithoutValuesCopiesNamesNumberAndLetterOnly) {
    TextCadr source;
    source.DevName = "FID";
    source.DevNumber = 2;
    source.ParamName = "THRT";
    source.TypeLetter = "f";

    TextCadr destination;
    destination.Values.Set(0, "old");
    CopyTextCadr(source, destination);
    EXPECT_EQ(destination.DevName, "FID");
    EXPECT_EQ(destination.DevNumber, 2);
    EXPECT_EQ(destination.ParamName, "THRT");
    EXPECT_EQ(destination.TypeLetter, "f");
    EXPECT_EQ(destination.ValuesCount, 0u);
    EXPECT_EQ(destination.Values[0], "old");  // beyond the count: not touched
}

TEST(TextCadr, CopyTakesTheValuesInUse) {
    TextCadr source;
    source.DevName = "T";
    source.DevNumber = 1;
    source.ParamName = "THRT";
    source.TypeLetter = "f";
    AddTextCadrValue(source, "1.5");
    AddTextCadrValue(source, "2.5");
    source.Values.Set(2, "stale");  // past the count, not copied

    TextCadr destination;
    for (int i = 0; i < 5; ++i) {
        AddTextCadrValue(destination, "x");
    }
    CopyTextCadr(source, destination);
    EXPECT_EQ(destination.ValuesCount, 2u);
    EXPECT_EQ(destination.Values[0], "1.5");
    EXPECT_EQ(destination.Values[1], "2.5");
    EXPECT_EQ(destination.Values[2], "x");

    // A byte entry: one hexadecimal text, the count in bytes.
    TextCadr bytes;
    bytes.DevName = "PM";
    bytes.ParamName = "BB";
    bytes.TypeLetter = "b";
    bytes.Values.Set(0, "0A0B");
    bytes.ValuesCount = 2;
    CopyTextCadr(bytes, destination);
    EXPECT_EQ(destination.ValuesCount, 2u);
    EXPECT_EQ(destination.Values[0], "0A0B");
    EXPECT_EQ(destination.Values[1], "");  // the source has nothing there
    EXPECT_EQ(destination.TypeLetter, "b");
}

}  // namespace

TEST(TextCadr, CopyOfALongByteEntryStopsAt120Values) {
    // A byte entry counts bytes, up to 2000, but holds them in its first value: the copy must not try to
    // take 2000 value texts.
    TextCadr bytes;
    bytes.DevName = "PM";
    bytes.ParamName = "BB";
    bytes.TypeLetter = "b";
    bytes.Values.Set(0, std::string(4000, 'F'));
    bytes.ValuesCount = 2000;

    TextCadr destination;
    CopyTextCadr(bytes, destination);
    EXPECT_EQ(destination.ValuesCount, 2000u);
    EXPECT_EQ(destination.Values[0].size(), 4000u);
    EXPECT_EQ(destination.Values.Held(), 1u);
    EXPECT_EQ(destination.Values[119], "");
}
