#include "base/Ipv4Text.h"

#include <gtest/gtest.h>

TEST(Ipv4TextTest, OnlyPlainDottedQuadsParse) {
    struct Case {
        const char* text;
        bool parses;
        uint32_t value;
    };
    const Case cases[] = {
        {"192.168.55.99", true, 0xC0A83763},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"10.0.0.1", true, 0x0A000001},
        {"", false, 0},
        {"192.168.55", false, 0},
        {"192.168.55.99.1", false, 0},
        {"192.168.55.256", false, 0},
        {"192.168.055.99", false, 0},  // read as octal by other parsers
        {"0x7f.0.0.1", false, 0},
        {"192.168.55.99 ", false, 0},
        {" 192.168.55.99", false, 0},
        {"192..55.99", false, 0},
        {"+1.2.3.4", false, 0},
        {"1.2.3.-4", false, 0},
        {"1000.2.3.4", false, 0},
        {"127.1", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t value = 0x12345678;
        EXPECT_EQ(ParseDottedQuad(c.text, value), c.parses) << c.text;
        EXPECT_EQ(value, c.parses ? c.value : 0x12345678u) << c.text;
    }
}

TEST(Ipv4TextTest, FormatsTheFourBytes) {
    EXPECT_EQ(FormatDottedQuad(0xC0A83763), "192.168.55.99");
    EXPECT_EQ(FormatDottedQuad(0), "0.0.0.0");
    EXPECT_EQ(FormatDottedQuad(0xFFFFFF00), "255.255.255.0");
}
