// The CSV reader on a file read a piece at a time: whatever the size of the
// pieces, it reads what it reads from the same text in memory, with the same
// messages and the same lines in its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_bytes.h"
#include "history_match.h"
#include "price_fixtures.h"
#include "price_readers.h"
#include "text_layouts.h"

using namespace strokeseg::readers;

namespace {

// Reads the same CSV text twice, from a string in memory and from a scratch file in pieces, and
// requires both reads to agree in error, messages, noPriceColumns and history. The read from
// memory serves as the expected value, so the comparison shows agreement and not that the values
// are right. The piece size has to be set after Open and before ReadCsvPrices, and each size gets
// a source of its own. The second test covers paths that cannot be read and a device, which is
// taken whole.
void ExpectSameRead(const PriceRead& read, const PriceRead& expected) {
    EXPECT_EQ(read.error, expected.error);
    EXPECT_EQ(read.messages, expected.messages);
    EXPECT_EQ(read.noPriceColumns, expected.noPriceColumns);
    ExpectSameHistory(read.history, expected.history);
}

TEST(CsvPieces, AFileReadInPiecesReadsAsTheSameTextInMemory) {
    const std::string header = "date,open,high,low,close,volume\n";
    std::string manyRows;
    for (int day = 1; day <= 28; ++day) {
        manyRows += "2021-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                    ",1.25,2.5,1,2,20\n";
    }
    struct Case {
        const char* name;
        std::string text;
    };
    // One-byte pieces part a CR from its LF: the header line of 18 bytes has its CR at byte 19 and
    // the LF at byte 20. The 300 letters of the long line fill more than four pieces of 64 bytes,
    // so even the largest size must join one line from several pieces.
    std::vector<Case> cases = {
        {"rows without a line end at the last", header + manyRows + "2021-03-01,1,2,0.5,1.5,10"},
        {"byte order mark, CRLF, blank lines",
         "\xEF\xBB\xBF\r\n" + header +
             "2021-03-01,1,2,0.5,1.5,10\r\n\r\n2021-03-02,1,2,1,2,20\r\n"},
        {"CR alone ends the lines", "date,open,high,low\r2021-03-01,1,2,1\r2021-03-02,1,2,1\r"},
        {"a CR at the end of the first line's piece, then LF",
         "date,open,high,low\r\n2021-03-01,1,2,1\r\n"},
        {"titles before the header, a footer after the rows",
         "Prices of SH600000\nday bars\n" + header + manyRows + "Data: the terminal\n\n  \n"},
        {"a bad cell far down names its line", header + manyRows + "2021-03-01,1,x,1,1,1\n"},
        {"a short row that is no footer",
         header + manyRows + "2021-03-01,1\n2021-03-02,1,2,1,1,1\n"},
        {"a late day above 12 decides day first",
         "date,open,high,low\n" + std::string("03/04/2021,1,2,1\n04/04/2021,1,2,1\n") +
             "05/04/2021,1,2,1\n25/04/2021,1,2,1\n"},
        {"a line longer than many pieces",
         "date,open,high,low,note\n2021-03-01,1,2,1," + std::string(300, 'n') + "\n"},
        {"no header", "Only a title\n"},
        {"empty", ""},
    };
    for (const TextLayout& layout : TextLayouts()) {
        cases.push_back({layout.name,
                         LayoutText(layout, Scaled(SwingBars(40, layout.intraday), layout.scale))});
    }
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write("f.csv", c.text);
        // The path is passed as the name here too, because the errors begin with it and are
        // compared as whole strings.
        const PriceRead expected = ReadCsvPrices(c.text, path);
        for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}}) {
            SCOPED_TRACE("pieces of " + std::to_string(piece));
            FileBytes held;
            TextSource source("");
            std::string error;
            ASSERT_TRUE(TextSource::Open(path, &held, &source, &error)) << error;
            // Without this check the test would also pass on a file loaded whole, since the
            // results would agree then as well.
            EXPECT_EQ(source.InMemory().data(), nullptr) << "a regular file is read in pieces";
            source.SetPieceSize(piece);
            ExpectSameRead(ReadCsvPrices(source, path), expected);
        }
        ExpectSameRead(ReadPriceFile(PriceFormat::Csv, path), expected);
    }
}

TEST(CsvPieces, WhatCannotBeReadIsRefusedWithTheReasonAndAPipeIsReadWhole) {
    ScratchFolder folder;
    const PriceRead missing = ReadPriceFile(PriceFormat::Csv, folder.File("none.csv"));
    EXPECT_EQ(missing.error, folder.File("none.csv") + ": cannot read: No such file or directory");
    const PriceRead directory = ReadPriceFile(PriceFormat::Csv, folder.path());
    EXPECT_EQ(directory.error, folder.path() + ": cannot read: it is a folder");

    FileBytes held;
    TextSource source("");
    std::string error;
    ASSERT_TRUE(TextSource::Open("/dev/null", &held, &source, &error)) << error;
    // /dev/null gives no bytes, so a length of zero could not tell the two ways of reading apart;
    // the pointer does, even for empty text.
    EXPECT_NE(source.InMemory().data(), nullptr) << "a device is read whole";
    EXPECT_EQ(ReadCsvPrices(source, "/dev/null").error, "/dev/null: empty file, no header row");
}

}  // namespace
