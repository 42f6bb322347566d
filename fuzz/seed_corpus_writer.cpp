// Writes the seed corpus of the fuzz targets: every case of the case table
// and every sample price history, in the raw encoding (exact float bits), and
// for the price readers the start of every sample history as a CSV file, as
// .day records and as minute records, with a few other CSV dialects.
//
//   seed_corpus_writer FUZZ_CORPUS_DIR
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "csv_prices.h"
#include "strokes/strokes.h"
#include "support/fuzz_series.h"
#include "support/price_file.h"

using namespace strokeseg::readers;

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kNaNPrefill = 0;  // out holds NaN before the call

// Writes the float's exact bits, low byte first: 1.0 becomes 00 00 80 3F in hex.
void AppendFloat(std::vector<uint8_t>* bytes, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Two header bytes, then the values bar by bar, one from each series in turn: three series of two
// bars give 2 + 2 * 3 * 4 = 26 bytes. Needs at least one series, and none shorter than the first.
std::vector<uint8_t> RawInput(const std::vector<const std::vector<float>*>& series) {
    std::vector<uint8_t> bytes = {kRawEncoding, kNaNPrefill};
    for (size_t bar = 0; bar < series[0]->size(); ++bar) {
        for (const std::vector<float>* s : series) AppendFloat(&bytes, (*s)[bar]);
    }
    return bytes;
}

// Lowercases letters, turns each run of other characters into one dash and trims dashes at the
// end: "case-" with "Two tops, equal!" gives case-two-tops-equal. The prefix must hold a character
// other than a dash, since back() needs a non-empty string. Names that differ only in case or
// punctuation share one file.
std::string FileName(const std::string& prefix, const std::string& name) {
    std::string file = prefix;
    for (char c : name) {
        // The cast is needed because isalnum is undefined for a negative char, which bytes above
        // 127 can be.
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (plain)
            file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (file.back() != '-')
            file += '-';
    }
    while (file.back() == '-') file.pop_back();
    return file;
}

// Replaces a file of the same name. A failed open or write is reported and the run goes on, while
// a folder that cannot be created throws.
void Write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(dir);
    std::ofstream file(dir / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
}

void WriteText(const fs::path& dir, const std::string& name, const std::string& text) {
    Write(dir, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// The first rows of a CSV file, its header included.
std::string FirstLines(const std::string& path, int lines) {
    // Binary mode keeps a carriage return at the end of a line, so CRLF files stay CRLF in the
    // seed.
    std::ifstream file(path, std::ios::binary);
    std::string text, line;
    // The last line taken gets a line feed even if the file had none there. A file that cannot be
    // opened gives empty text.
    for (int i = 0; i < lines && std::getline(file, line); ++i) text += line + "\n";
    return text;
}

void AppendU32(std::vector<uint8_t>* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendU16(std::vector<uint8_t>* bytes, uint16_t value) {
    bytes->push_back(static_cast<uint8_t>(value));
    bytes->push_back(static_cast<uint8_t>(value >> 8));
}

uint32_t Cents(float price) { return static_cast<uint32_t>(std::lround(price * 100.0)); }

// .day records of the first bars of a history, after the byte that picks the
// price scale 100.
std::vector<uint8_t> DayRecords(const PriceHistory& h, size_t bars) {
    // The byte is an index into the scale table of the .day fuzz target, where entry 2 is 100; it
    // has to follow any reordering there.
    std::vector<uint8_t> bytes = {2};
    for (size_t i = 0; i < bars && i < BarCount(h); ++i) {
        AppendU32(&bytes, static_cast<uint32_t>(h.date[i]));
        for (const auto* column : {&h.open, &h.high, &h.low, &h.close}) {
            AppendU32(&bytes, Cents((*column)[i]));
        }
        // Fills bytes 20 to 23, which ReadDayRecords skips. With the volume and a zero word after
        // it, the record comes to 32 bytes.
        AppendFloat(&bytes, h.close[i] * h.volume[i]);
        // The volume must lie between 0 and the 32-bit limit, as converting a float outside that
        // range is undefined.
        AppendU32(&bytes, static_cast<uint32_t>(h.volume[i]));
        AppendU32(&bytes, 0);
    }
    return bytes;
}

// Minute records: the first bars of a history as the bars of one day from
// 09:30 on, every step minutes.
std::vector<uint8_t> MinuteRecords(const PriceHistory& h, size_t bars, int step) {
    // Needs at least one bar. All records share this date, whatever dates the later bars have.
    const int32_t date = h.date[0];
    // The inverse of the split in ReadMinuteRecords: 20090601 gives 5 * 2048 + 6 * 100 + 1 =
    // 10841. It holds for the years 2004 to 2035.
    const auto packed =
        static_cast<uint16_t>((date / 10000 - 2004) * 2048 + date / 100 % 100 * 100 + date % 100);
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < bars && i < BarCount(h); ++i) {
        AppendU16(&bytes, packed);
        // 570 is 09:30. Forty bars at step 5 end at 570 + 39 * 5 = 765, or 12:45, well below the
        // 1440 that the reader refuses.
        AppendU16(&bytes, static_cast<uint16_t>(570 + step * static_cast<int>(i)));
        for (const auto* column : {&h.open, &h.high, &h.low, &h.close}) {
            AppendFloat(&bytes, (*column)[i]);
        }
        AppendFloat(&bytes, h.close[i] * h.volume[i]);
        AppendU32(&bytes, static_cast<uint32_t>(h.volume[i]));
        AppendU32(&bytes, 0);
    }
    return bytes;
}

// CSV dialects that the sample files do not show.
void WriteCsvDialects(const fs::path& dir) {
    // The last column holds a separator inside quotes and doubled quotes, so splitting at each
    // semicolon would break these rows.
    WriteText(dir, "dialect-semicolons-quoted",
              "\"Date\";\"Open\";\"High\";\"Low\";\"Close\";\"Note\"\n"
              "\"2009/06/01\";\"31.5\";\"32\";\"30.25\";\"31\";\"a; b\"\n"
              "\"2009/06/02\";\"31\";\"33\";\"30\";\"32.5\";\"say \"\"hi\"\"\"\n");
    // Dates without separators, a time in its own column, and an hour with one digit as well as
    // two.
    WriteText(dir, "dialect-tabs-intraday",
              "date\ttime\topen\thigh\tlow\tclose\tvolume\n"
              "20090601\t9:35\t10\t10.5\t9.5\t10.25\t1200\n"
              "20090601\t09:40\t10.25\t11\t10\t10.75\t900\n"
              "20090601\t15:00\t10.75\t10.8\t9.9\t10\t3000\n");
    // The byte order mark is a literal of its own because a hex escape takes every hex digit that
    // follows: joined to "Date", \xBF would swallow the D and the a. The rows also run backwards
    // in time, with a blank line between two of them.
    WriteText(dir, "dialect-bom-crlf-newest-first",
              "\xEF\xBB\xBF"
              "Date,Open,High,Low,Close,Volume,Adj Close\r\n"
              "03-Jun-09,20.1,21,19.5,20.5,100,20.5\r\n"
              "02-Jun-09,19.9,20.4,19.2,20.1,120,20.1\r\n"
              "\r\n"
              "1-Jun-2009,19,20,18.75,19.9,90,19.9\r\n");
    // The terminal's text export in GBK: a title, Chinese column names, a
    // footer.
    WriteText(dir, "dialect-terminal-export-gbk",
              "600000 \xC6\xD6\xB7\xA2\xD2\xF8\xD0\xD0\r\n"
              "\xC8\xD5\xC6\xDA\t\xBF\xAA\xC5\xCC\t\xD7\xEE\xB8\xDF\t\xD7\xEE\xB5\xCD\t"
              "\xCA\xD5\xC5\xCC\t\xB3\xC9\xBD\xBB\xC1\xBF\r\n"
              "2009/06/01\t10\t10.5\t9.5\t10.25\t1200\r\n"
              "2009/06/02\t10.25\t11\t10\t10.75\t900\r\n"
              "\xCA\xFD\xBE\xDD\xC0\xB4\xD4\xB4:\xCD\xA8\xB4\xEF\xD0\xC5\r\n");
    // Dots group thousands and commas mark decimals, so 1.031,5 is 1031.5. The first date could be
    // read either way round; only 13.06 shows that the day comes first. One volume is empty.
    WriteText(dir, "dialect-european-decimal-commas",
              "Date;Open;High;Low;Close;Volume\n"
              "01.06.2009;1.031,5;1.032;1.030,25;1.031;\n"
              "13.06.2009;31;33;30;32,5;100\n");
    // With no header line, the columns can be told only by their position and content.
    WriteText(dir, "dialect-metatrader-no-header",
              "2009.06.01,09:35,10,10.5,9.5,10.25,1200\n"
              "2009.06.01,09:40,10.25,11,10,10.75,900\n");
    // Here 6/13 shows that the month comes first. Commas group thousands inside quotes, times
    // carry a UTC offset, and one row has null in every price cell.
    WriteText(dir, "dialect-us-datetime-nulls",
              "Datetime,Open,High,Low,Close,Volume\n"
              "6/1/2009 09:30:00-04:00,\"1,031.5\",\"1,032\",1030,1031,5\n"
              "6/1/2009 09:31:00-04:00,null,null,null,null,null\n"
              "6/13/2009 09:32:00-04:00,31,33,30,32.5,100\n");
}

}  // namespace

// Returns 2 for wrong usage and 1 when a sample does not give the closes and volumes that the
// record seeds need.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FUZZ_CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    for (const StrokeCase& c : StrokeCases()) {
        const std::vector<float> third = ThirdSeries(c);
        const std::vector<uint8_t> bytes = RawInput({&c.high, &c.low, &third});
        // The same bytes seed both targets, since both decode their input with DecodeBars.
        Write(root / "calc_strokes", FileName("case-", c.name), bytes);
        Write(root / "chain", FileName("case-", c.name), bytes);
    }
    for (const SegmentCase& c : SegmentCases()) {
        Write(root / "calc_segments", FileName("case-", c.name), RawInput({&c.marks}));
    }
    for (const std::string& path : SamplePriceFiles()) {
        const PriceSeries p = ReadSamplePrices(path);
        const std::string name = FileName("sample-", fs::path(path).stem().string());
        const std::vector<uint8_t> bars = RawInput({&p.high, &p.low, &p.close});
        Write(root / "calc_strokes", name, bars);
        Write(root / "chain", name, bars);
        // Real stroke marks of the sample, so that the segment target also starts from series that
        // function 1 produces.
        std::vector<float> marks(p.high.size());
        strokeseg::CalcStrokes(static_cast<int32_t>(marks.size()), marks.data(), p.high.data(),
                               p.low.data(), p.close.data());
        Write(root / "calc_segments", name, RawInput({&marks}));

        // 41 lines are the header and 40 bars, matching the 40 records written below.
        WriteText(root / "csv_reader", name, FirstLines(path, 41));
        const PriceRead read = ReadCsvPrices(FirstLines(path, 41), path);
        // Guards DayRecords and MinuteRecords, which index the close and volume columns, and the
        // first date, without checks of their own.
        if (!read.error.empty() || !HasClose(read.history) || read.history.volume.empty()) {
            std::fprintf(stderr, "%s\n", read.error.c_str());
            return 1;
        }
        Write(root / "day_reader", name, DayRecords(read.history, 40));
        // The suffix keeps the two step sizes from overwriting each other in the same folder.
        Write(root / "minute_reader", name + "-lc5", MinuteRecords(read.history, 40, 5));
        Write(root / "minute_reader", name + "-lc1", MinuteRecords(read.history, 40, 1));
    }
    WriteCsvDialects(root / "csv_reader");
    return 0;
}
