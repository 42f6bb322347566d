#include "csv_prices.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bar_order.h"
#include "calendar.h"
#include "file_bytes.h"
#include "price_text.h"
#include "reader_common.h"

namespace strokeseg::readers {

namespace {

enum Column { kDate, kTime, kOpen, kHigh, kLow, kClose, kVolume, kTickVolume, kColumnCount };
const char* const kColumnNames[kColumnCount] = {"date", "time",  "open",   "high",
                                                "low",  "close", "volume", "tick volume"};
const bool kRequired[kColumnCount] = {true, false, true, true, true, false, false, false};

// The words of a header that name a column, after HeaderName: English ones
// (also in MetaTrader's <DATE> form and investing.com's, whose Price is the
// close), German ones, and the Chinese words of the terminal's export and
// of the common data sites both in UTF-8 and in GBK, matched as bytes, so
// that a file is read in either encoding without decoding it. Where a
// header names a column twice (Price and Close, say), the first is read.
struct HeaderWord {
    const char* word;
    Column column;
};
const HeaderWord kHeaderWords[] = {
    {"date", kDate},
    {"datetime", kDate},
    {"dtyyyymmdd", kDate},
    {"trade_date", kDate},
    {"datum", kDate},
    {"\xE6\x97\xA5\xE6\x9C\x9F", kDate},  // 日期
    {"\xC8\xD5\xC6\xDA", kDate},
    {"\xE4\xBA\xA4\xE6\x98\x93\xE6\x97\xA5\xE6\x9C\x9F", kDate},  // 交易日期
    {"\xBD\xBB\xD2\xD7\xC8\xD5\xC6\xDA", kDate},
    {"time", kTime},
    {"zeit", kTime},
    {"\xE6\x97\xB6\xE9\x97\xB4", kTime},  // 时间
    {"\xCA\xB1\xBC\xE4", kTime},
    {"open", kOpen},
    {"er\xC3\xB6"
     "ffnung",
     kOpen},  // Eröffnung
    {"er\xF6"
     "ffnung",
     kOpen},  // the same in Latin-1
    {"er\xC3\xB6"
     "ffnungskurs",
     kOpen},
    {"er\xF6"
     "ffnungskurs",
     kOpen},
    {"erster", kOpen},
    {"\xE5\xBC\x80\xE7\x9B\x98", kOpen},  // 开盘
    {"\xBF\xAA\xC5\xCC", kOpen},
    {"\xE5\xBC\x80\xE7\x9B\x98\xE4\xBB\xB7", kOpen},  // 开盘价
    {"\xBF\xAA\xC5\xCC\xBC\xDB", kOpen},
    {"high", kHigh},
    {"hoch", kHigh},
    {"tageshoch", kHigh},
    {"\xE6\x9C\x80\xE9\xAB\x98", kHigh},  // 最高
    {"\xD7\xEE\xB8\xDF", kHigh},
    {"\xE6\x9C\x80\xE9\xAB\x98\xE4\xBB\xB7", kHigh},  // 最高价
    {"\xD7\xEE\xB8\xDF\xBC\xDB", kHigh},
    {"low", kLow},
    {"tief", kLow},
    {"tagestief", kLow},
    {"\xE6\x9C\x80\xE4\xBD\x8E", kLow},  // 最低
    {"\xD7\xEE\xB5\xCD", kLow},
    {"\xE6\x9C\x80\xE4\xBD\x8E\xE4\xBB\xB7", kLow},  // 最低价
    {"\xD7\xEE\xB5\xCD\xBC\xDB", kLow},
    {"close", kClose},
    {"price", kClose},
    {"schluss", kClose},
    {"schlusskurs", kClose},
    {"letzter", kClose},
    {"\xE6\x94\xB6\xE7\x9B\x98", kClose},  // 收盘
    {"\xCA\xD5\xC5\xCC", kClose},
    {"\xE6\x94\xB6\xE7\x9B\x98\xE4\xBB\xB7", kClose},  // 收盘价
    {"\xCA\xD5\xC5\xCC\xBC\xDB", kClose},
    {"volume", kVolume},
    {"vol", kVolume},
    {"vol.", kVolume},
    {"volumen", kVolume},
    {"\xE6\x88\x90\xE4\xBA\xA4\xE9\x87\x8F", kVolume},  // 成交量
    {"\xB3\xC9\xBD\xBB\xC1\xBF", kVolume},
    {"tickvol", kTickVolume},
};

// A header needs a date and three prices: a line with fewer cells before
// the header is a title, and one after the rows is a footer.
constexpr int kLeastCells = 4;

// What to do about a cell that holds no price.
constexpr const char* kFixNumber = "write it as a number such as 12.34 or remove the row";

// The lines of a text from a place on, each without its line end. A text in
// memory is gone through where it lies; a file is read a piece at a time
// into a window that holds the current line whole, so that a line stays
// valid until the next call of Next. A copy reads on from the same place
// with a window of its own.
class LineCursor {
  public:
    LineCursor(const TextSource& source, uint64_t start, char lineEnd)
        : end(lineEnd), source_(&source), start_(start) {
        const std::string_view text = source.InMemory();
        if (text.data() != nullptr) {
            window_ = text.data() + static_cast<size_t>(std::min<uint64_t>(start, text.size()));
            size_ = text.size() - static_cast<size_t>(window_ - text.data());
            atEnd_ = true;
        }
    }
    LineCursor(const LineCursor& other)
        : end(other.end), number(other.number), source_(other.source_), start_(other.Place()) {
        if (other.held_ == nullptr) {
            window_ = other.window_ + other.at_;
            size_ = other.size_ - other.at_;
            atEnd_ = other.atEnd_;
        } else {
            atEnd_ = other.atEnd_ && other.at_ == other.size_;
        }
    }
    LineCursor& operator=(const LineCursor&) = delete;

    bool Next(std::string_view* line) {
        while (true) {
            const size_t from = at_ + scanned_;
            const void* found =
                from < size_ ? std::memchr(window_ + from, end, size_ - from) : nullptr;
            size_t stop = 0;
            if (found != nullptr) {
                stop = static_cast<size_t>(static_cast<const char*>(found) - window_);
            } else if (atEnd_) {
                if (at_ == size_) return false;
                stop = size_;
            } else {
                scanned_ = size_ - at_;
                Fill();
                continue;
            }
            *line = std::string_view(window_ + at_, stop - at_);
            at_ = stop < size_ ? stop + 1 : size_;
            scanned_ = 0;
            if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
            ++number;
            return true;
        }
    }

    // Whether a read of the file failed (error holds why): the lines ended
    // there, not at the end of the text.
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }

    char end = '\n';
    int64_t number = 0;

  private:
    uint64_t Place() const { return start_ + at_; }

    // Moves the unfinished line to the front of the window, making room,
    // and reads the next piece after it.
    void Fill() {
        const size_t kept = size_ - at_;
        const size_t piece = source_->PieceSize();
        if (held_ == nullptr || kept + piece > capacity_) {
            const size_t capacity = std::max(2 * capacity_, kept + piece);
            std::unique_ptr<char[]> larger(new char[capacity]);
            if (kept > 0) std::memcpy(larger.get(), window_ + at_, kept);
            held_ = std::move(larger);
            capacity_ = capacity;
        } else if (kept > 0 && at_ > 0) {
            std::memmove(held_.get(), window_ + at_, kept);
        }
        start_ += at_;
        window_ = held_.get();
        at_ = 0;
        size_ = kept;
        const long long got =
            source_->ReadAt(start_ + kept, held_.get() + kept, capacity_ - kept, &error_);
        if (got > 0) {
            size_ += static_cast<size_t>(got);
            return;
        }
        atEnd_ = true;
        failed_ = got < 0;
    }

    const TextSource* source_;
    uint64_t start_;  // the place in the text of window_[0]
    const char* window_ = nullptr;
    std::unique_ptr<char[]> held_;  // the window, for a file
    size_t capacity_ = 0;
    size_t size_ = 0;     // bytes in the window
    size_t at_ = 0;       // where the next line starts in it
    size_t scanned_ = 0;  // bytes after at_ known to hold no line end
    bool atEnd_ = false;
    bool failed_ = false;
    std::string error_;
};

// Up to size bytes of the text from offset on (fewer at its end).
std::string TextAt(const TextSource& source, uint64_t offset, size_t size) {
    std::string text(size, '\0');
    std::string error;
    const long long got = source.ReadAt(offset, text.data(), size, &error);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// The character that ends a line: LF (after a CR too), or CR alone, which
// a spreadsheet's "CSV (Macintosh)" writes, when the first line ends so.
char LineEndOf(const TextSource& source, uint64_t start) {
    const std::string_view whole = source.InMemory();
    for (uint64_t offset = start;;) {
        std::string piece;
        std::string_view text =
            whole.substr(static_cast<size_t>(std::min<uint64_t>(start, whole.size())));
        if (whole.data() == nullptr) {
            piece = TextAt(source, offset, source.PieceSize());
            text = piece;
        }
        const size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            if (whole.data() != nullptr || text.size() < source.PieceSize()) return '\n';
            offset += text.size();
            continue;
        }
        if (text[end] == '\n') return '\n';
        if (end + 1 < text.size()) return text[end + 1] == '\n' ? '\n' : '\r';
        if (whole.data() != nullptr) return '\r';
        return TextAt(source, offset + end + 1, 1) == "\n" ? '\n' : '\r';
    }
}

// How often c occurs in the text.
size_t CountOf(const TextSource& source, char c) {
    const std::string_view text = source.InMemory();
    if (text.data() != nullptr) return static_cast<size_t>(std::count(text.begin(), text.end(), c));
    std::unique_ptr<char[]> piece(new char[source.PieceSize()]);
    std::string error;
    size_t count = 0;
    for (uint64_t offset = 0;;) {
        const long long got = source.ReadAt(offset, piece.get(), source.PieceSize(), &error);
        if (got <= 0) return count;
        count += static_cast<size_t>(std::count(piece.get(), piece.get() + got, c));
        offset += static_cast<uint64_t>(got);
    }
}

// An empty line counts as blank, and so does one of tabs alone, even when tabs separate the cells.
bool IsBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The cells of one line in order. Spaces around a cell are dropped (tabs too
// unless they separate); a quoted cell runs to its closing quote, with ""
// standing for a quote inside it. Returns false with a reason for a quote
// that is not closed or is followed by more text.
class CellReader {
  public:
    CellReader(std::string_view line, char separator) : line_(line), separator_(separator) {}

    // False means either the end of the line or a bad quote. Only the latter sets *problem, so
    // callers start it at null and test it after the loop.
    bool Next(std::string_view* cell, const char** problem) {
        if (done_) return false;
        SkipPadding();
        if (position_ < line_.size() && line_[position_] == '"') {
            return Quoted(cell, problem);
        }
        size_t end = line_.find(separator_, position_);
        if (end == std::string_view::npos) end = line_.size();
        std::string_view text = line_.substr(position_, end - position_);
        while (!text.empty() && IsPadding(text.back())) text.remove_suffix(1);
        *cell = text;
        Advance(end);
        return true;
    }

  private:
    bool IsPadding(char c) const { return c == ' ' || (c == '\t' && separator_ != '\t'); }
    void SkipPadding() {
        while (position_ < line_.size() && IsPadding(line_[position_])) ++position_;
    }
    // A separator as the last character leaves position_ at the end of the line without setting
    // done_, so Next yields one more, empty cell: "a," has two cells, and an empty line has one.
    void Advance(size_t separatorAt) {
        if (separatorAt >= line_.size()) {
            done_ = true;
        } else {
            position_ = separatorAt + 1;
        }
    }
    bool Quoted(std::string_view* cell, const char** problem) {
        const size_t open = position_;
        size_t i = open + 1;
        while (true) {
            i = line_.find('"', i);
            if (i == std::string_view::npos) {
                *problem = "a quote is not closed; close it or remove it";
                return false;
            }
            // Two quotes in a row do not close the cell, so the search goes on behind the pair.
            if (i + 1 < line_.size() && line_[i + 1] == '"') {
                i += 2;
                continue;
            }
            break;
        }
        *cell = line_.substr(open + 1, i - open - 1);
        position_ = i + 1;
        SkipPadding();
        // After the closing quote and its padding, position_ must be at a separator or at the end,
        // which is what Advance expects.
        if (position_ < line_.size() && line_[position_] != separator_) {
            *problem = "text follows a closing quote; put the whole cell in quotes";
            return false;
        }
        Advance(position_);
        return true;
    }

    std::string_view line_;
    char separator_;
    size_t position_ = 0;
    bool done_ = false;
};

// The separator that the header uses most outside quotes; comma on a tie.
char FindSeparator(std::string_view header) {
    // The order settles ties: max_element returns the first of equal counts, so comma also wins
    // when no candidate occurs at all.
    const char candidates[] = {',', ';', '\t'};
    size_t counts[3] = {0, 0, 0};
    bool quoted = false;
    for (char c : header) {
        // A doubled quote flips the flag twice and so leaves it as it was.
        if (c == '"') quoted = !quoted;
        for (int k = 0; k < 3 && !quoted; ++k) counts[k] += c == candidates[k] ? 1 : 0;
    }
    const auto best = std::max_element(counts, counts + 3) - counts;
    return candidates[best];
}

// A header cell in lower case, MetaTrader's angle brackets dropped, and a
// unit in parentheses after the name too: 成交量(手), Volume (shares).
std::string HeaderName(std::string_view text) {
    if (text.size() > 2 && text.front() == '<' && text.back() == '>') {
        text = text.substr(1, text.size() - 2);
    }
    for (const std::string_view open : {std::string_view("("), std::string_view("\xEF\xBC\x88")}) {
        const size_t at = text.find(open);
        if (at != std::string_view::npos && at > 0) {
            text = text.substr(0, at);
            while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        }
    }
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

int HeaderColumn(const std::string& name) {
    for (const HeaderWord& word : kHeaderWords) {
        if (name == word.word) return word.column;
    }
    return -1;
}

bool IsNull(std::string_view cell) {
    if (cell.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(cell[i])) != "null"[i]) return false;
    }
    return true;
}

// How a file writes its dates, decided from its first row (and, for a year
// that comes last, from the whole date column).
enum class DateForm { YearFirst, YearLast };

struct CsvReader {
    const TextSource& source;
    const std::string& fileName;
    PriceRead read;
    int positions[kColumnCount];  // cell position of each column, -1 when absent
    int lastPosition = 0;
    int headerCells = 0;  // of the header, or of the first row of a file without one
    bool headerless = false;
    char separator = ',';
    char decimalMark = '.';
    bool dateWithTime = false;  // the date cell holds the time of day too
    DateForm dateForm = DateForm::YearFirst;
    DayMonthOrder dayMonth = DayMonthOrder::DayFirst;
    int64_t nullRows = 0, firstNullRow = 0;
    int64_t emptyVolumes = 0, firstEmptyVolume = 0;
    std::vector<float> tickVolumes = {};  // kept apart until ChooseVolume

    std::string Place(int64_t line) const { return fileName + ":" + std::to_string(line); }

    // Returns false so that a caller can report and leave in one statement. Each call replaces the
    // error set before it.
    bool Fail(int64_t line, const std::string& message) {
        read.error = Place(line) + ": " + message;
        return false;
    }

    void Note(const std::string& text) { read.messages.push_back(fileName + ": note: " + text); }

    static std::string Counted(int64_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    }

    // "line 6", or "the first at line 6" of several.
    static std::string AtLine(int64_t count, int64_t first) {
        return (count == 1 ? "line " : "the first at line ") + std::to_string(first);
    }

    // The cells of a line, at most limit of them.
    std::vector<std::string_view> Cells(std::string_view line, size_t limit = 64) const {
        // A bad quote ends the list early and its reason is dropped here; ReadHeader and ReadRow
        // read the line themselves and report it.
        std::vector<std::string_view> cells;
        CellReader reader(line, separator);
        std::string_view cell;
        const char* problem = nullptr;
        while (cells.size() < limit && reader.Next(&cell, &problem)) cells.push_back(cell);
        return cells;
    }

    bool ReadHeader(std::string_view header, int64_t line) {
        std::fill(positions, positions + kColumnCount, -1);
        CellReader cells(header, separator);
        std::string_view cell;
        const char* problem = nullptr;
        std::vector<std::string> names;
        std::vector<std::string_view> written;
        for (int position = 0; cells.Next(&cell, &problem); ++position) {
            names.push_back(HeaderName(cell));
            written.push_back(cell);
            const int column = HeaderColumn(names.back());
            if (column < 0) continue;
            if (positions[column] >= 0) {
                const auto first = static_cast<size_t>(positions[column]);
                return Fail(line, std::string("the header names the ") + kColumnNames[column] +
                                      " column twice: '" + Printable(written[first]) +
                                      "' (column " + std::to_string(first + 1) + ") and '" +
                                      Printable(cell) + "' (column " +
                                      std::to_string(position + 1) +
                                      "); rename or remove one of them");
            }
            positions[column] = position;
        }
        if (problem != nullptr) return Fail(line, std::string("header: ") + problem);
        headerCells = static_cast<int>(names.size());
        // A time column without a date column holds the dates (the
        // terminal's export of daily bars names its date column so).
        if (positions[kDate] < 0) std::swap(positions[kDate], positions[kTime]);
        for (int c = 0; c < kColumnCount; ++c) {
            if (kRequired[c] && positions[c] < 0) {
                std::string found;
                for (const auto& name : names)
                    found += (found.empty() ? "" : ", ") + Printable(name);
                return Fail(line, std::string("the header has no ") + kColumnNames[c] +
                                      " column (it names: " + found +
                                      "); name the columns date, open, high and low (close, "
                                      "volume and time are read when present)");
            }
            lastPosition = std::max(lastPosition, positions[c]);
        }
        read.history.intraday = positions[kTime] >= 0;
        return true;
    }

    // A line that starts with a date is the first row of a file without a
    // header: date, an optional time, open, high, low, close and volume.
    bool ReadAsFirstRow(std::string_view line) {
        const std::vector<std::string_view> cells = Cells(line, SIZE_MAX);
        int32_t date = 0;
        int16_t minute = 0;
        if (cells.size() < 5 || !LooksLikeDate(cells[0], &date)) return false;
        headerCells = static_cast<int>(cells.size());
        headerless = true;
        std::fill(positions, positions + kColumnCount, -1);
        int next = 0;
        positions[kDate] = next++;
        if (ParseTimeText(cells[1], &minute)) positions[kTime] = next++;
        const int prices = static_cast<int>(cells.size()) - next;
        if (prices < 4) return false;
        for (int c = kOpen; c <= kClose; ++c) positions[c] = next++;
        if (prices >= 5) positions[kVolume] = next++;
        lastPosition = next - 1;
        read.history.intraday = positions[kTime] >= 0;
        std::string names;
        for (int c = 0; c < kColumnCount; ++c) {
            if (positions[c] >= 0)
                names += (names.empty() ? "" : ", ") + std::string(kColumnNames[c]);
        }
        Note("no header row; the columns are read as " + names);
        return true;
    }

    // Looser than ReadDate: a year-last text passes on its shape alone, without a check of day and
    // month, and leaves *date unset. That is enough to tell a row from a header or a footer.
    bool LooksLikeDate(std::string_view cell, int32_t* date) const {
        std::string_view day = cell, time;
        if (SplitDateTime(cell, &day, &time)) cell = day;
        int a = 0, b = 0, year = 0;
        char mark = 0;
        return ParseDateText(cell, date) || SplitYearLastDate(cell, &a, &b, &year, &mark);
    }

    // From the first row: the decimal mark, whether the dates carry the
    // time, and how they are written.
    bool ChooseForms(std::string_view row, LineCursor rest, int64_t line) {
        const std::vector<std::string_view> cells =
            Cells(row, static_cast<size_t>(lastPosition) + 1);
        // Where commas separate the cells, a comma cannot be taken for the decimal mark. Otherwise
        // one comma in a price of the first row decides for the whole file.
        if (separator != ',') {
            for (int c = kOpen; c <= kClose; ++c) {
                // An absent close has position -1, which becomes a huge size_t and fails the
                // bounds test below.
                const auto p = static_cast<size_t>(positions[c]);
                if (p < cells.size() && cells[p].find(',') != std::string_view::npos) {
                    decimalMark = ',';
                }
            }
            if (decimalMark == ',') Note("prices are read with decimal commas");
        }
        const auto p = static_cast<size_t>(positions[kDate]);
        if (p >= cells.size()) return true;  // the row fails later, with its place
        std::string_view date = cells[p], time;
        // A column for the time has precedence; the date cell is searched for one just when there
        // is none. Setting intraday here, before the first ReadRow, keeps the minutes in step with
        // the dates.
        if (positions[kTime] < 0 && SplitDateTime(date, &date, &time)) {
            dateWithTime = true;
            read.history.intraday = true;
        }
        int a = 0, b = 0, year = 0;
        char mark = 0;
        // Other forms keep DateForm::YearFirst, and a cell that is no date at all is left for
        // ReadRow to report.
        if (!SplitYearLastDate(date, &a, &b, &year, &mark)) return true;
        dateForm = DateForm::YearLast;
        return ChooseDayMonthOrder(row, line, rest, mark);
    }

    // Day first or month first, from the whole date column: a first number
    // above 12 is a day, a second one above 12 is one too. Without either
    // the custom of the separator decides (slashes month first, as in the
    // US; dots and dashes day first), and the note says so.
    bool ChooseDayMonthOrder(std::string_view firstRow, int64_t firstLine, LineCursor rest,
                             char mark) {
        // Line numbers start at 1, so 0 means that no such date has been met.
        int64_t dayFirstAt = 0, monthFirstAt = 0;
        int dayFirstValue = 0, monthFirstValue = 0;
        const auto examine = [&](std::string_view line, int64_t number) {
            // Reading stops at the date column, which keeps this extra pass over the file cheap.
            const std::vector<std::string_view> cells =
                Cells(line, static_cast<size_t>(positions[kDate]) + 1);
            if (cells.size() <= static_cast<size_t>(positions[kDate])) return;
            std::string_view date = cells[static_cast<size_t>(positions[kDate])], time;
            if (dateWithTime) SplitDateTime(date, &date, &time);
            int a = 0, b = 0, year = 0;
            char m = 0;
            // Cells of another form say nothing about the order; they are skipped here and judged
            // when their row is read.
            if (!SplitYearLastDate(date, &a, &b, &year, &m)) return;
            // 25/03/2020 shows day first and 03/25/2020 month first. The first line of each kind
            // is kept for the messages.
            if (a > 12 && dayFirstAt == 0) dayFirstAt = number, dayFirstValue = a;
            if (b > 12 && monthFirstAt == 0) monthFirstAt = number, monthFirstValue = b;
        };
        examine(firstRow, firstLine);
        std::string_view line;
        // Stops early once both kinds have been seen, which is a contradiction. A consistent file
        // is scanned to its end, on a copy of the cursor, so Run still starts at the first row.
        while ((dayFirstAt == 0 || monthFirstAt == 0) && rest.Next(&line)) {
            examine(line, rest.number);
        }
        const std::string form(1, mark);
        const std::string dayFirst = "DD" + form + "MM" + form + "YYYY";
        const std::string monthFirst = "MM" + form + "DD" + form + "YYYY";
        if (dayFirstAt != 0 && monthFirstAt != 0) {
            return Fail(monthFirstAt,
                        "the dates mix day first (line " + std::to_string(dayFirstAt) + ": " +
                            std::to_string(dayFirstValue) + " first) and month first (" +
                            std::to_string(monthFirstValue) + " second); write them as YYYY-MM-DD");
        }
        // Exactly one kind was found here, so its first line serves as the evidence in the note.
        if (dayFirstAt != 0 || monthFirstAt != 0) {
            dayMonth = dayFirstAt != 0 ? DayMonthOrder::DayFirst : DayMonthOrder::MonthFirst;
            const int64_t at = dayFirstAt != 0 ? dayFirstAt : monthFirstAt;
            Note("dates are read as " + (dayFirstAt != 0 ? dayFirst : monthFirst) + " (line " +
                 std::to_string(at) + " has " +
                 std::to_string(dayFirstAt != 0 ? dayFirstValue : monthFirstValue) +
                 (dayFirstAt != 0 ? " first)" : " second)"));
            return true;
        }
        dayMonth = mark == '/' ? DayMonthOrder::MonthFirst : DayMonthOrder::DayFirst;
        Note("dates are read as " + (mark == '/' ? monthFirst : dayFirst) +
             ": no day above 12 tells day and month apart; write the dates as YYYY-MM-DD if "
             "they are " +
             (mark == '/' ? dayFirst : monthFirst));
        return true;
    }

    // Writes *minute just when the date cell carries the time; otherwise the caller's value stands
    // and may come from the time column.
    bool ReadDate(std::string_view cell, int64_t line, int32_t* date, int16_t* minute) {
        std::string_view day = cell, time;
        if (dateWithTime) {
            if (!SplitDateTime(cell, &day, &time)) {
                return Fail(line, "no time of day after the date: '" + Printable(cell) + "'");
            }
            if (!ParseTimeText(time, minute)) {
                return Fail(line, "not a time of day at a whole minute: '" + Printable(time) +
                                      "'; write times as HH:MM or HH:MM:00");
            }
        }
        const bool ok = dateForm == DateForm::YearFirst ? ParseDateText(day, date)
                                                        : ParseYearLastDate(day, dayMonth, date);
        if (ok) return true;
        return Fail(line, "not a date: '" + Printable(day) +
                              "'; write dates as YYYY-MM-DD (also read: YYYY/MM/DD, YYYY.MM.DD, "
                              "YYYYMMDD, DD.MM.YYYY, MM/DD/YYYY, DD-Mon-YY)");
    }

    bool ReadNumber(std::string_view text, Column column, int64_t line, float* value) {
        const char* name = kColumnNames[column];
        NumberStatus status = decimalMark == '.' ? ParsePrice(text, value)
                                                 : ParseMarkedPrice(text, decimalMark, value);
        // A second attempt for numbers with grouping commas, made after the plain parse found no
        // number. In a comma-separated file such a cell must be quoted to arrive here whole.
        if (status == NumberStatus::NotANumber && decimalMark == '.' &&
            text.find(',') != std::string_view::npos) {
            status = ParseMarkedPrice(text, '.', value);  // "6,343.75"
        }
        switch (status) {
            case NumberStatus::Ok: return true;
            case NumberStatus::OutOfRange:
                return Fail(line, std::string(name) + " is out of the float range: '" +
                                      Printable(text) + "'");
            case NumberStatus::NotFinite:
                return Fail(line, std::string(name) + " is not a finite number: '" +
                                      Printable(text) + "'; " + kFixNumber);
            case NumberStatus::NotANumber: break;
        }
        // An empty cell is no number either, but gets a message of its own.
        if (text.empty()) {
            return Fail(line, std::string(name) + " is empty; fill it in or remove the row");
        }
        return Fail(
            line, std::string(name) + " is not a number: '" + Printable(text) + "'; " + kFixNumber);
    }

    // False with the error set; *incomplete when the row has too few cells
    // to be one.
    bool ReadRow(std::string_view row, int64_t line, BarOrder* order, PriceWarnings* warnings,
                 bool* incomplete) {
        std::string_view cells[kColumnCount];
        CellReader reader(row, separator);
        std::string_view cell;
        const char* problem = nullptr;
        int count = 0;
        while (count <= lastPosition && reader.Next(&cell, &problem)) {
            for (int c = 0; c < kColumnCount; ++c) {
                if (positions[c] == count) cells[c] = cell;
            }
            ++count;
        }
        // Cells past the header's must be empty (a spreadsheet may end rows
        // with separators): a separator inside an unquoted cell would shift
        // every column after it.
        bool beyond = false;
        while (problem == nullptr && reader.Next(&cell, &problem)) {
            beyond = beyond || (count >= headerCells && !cell.empty());
            ++count;
        }
        if (problem != nullptr) return Fail(line, problem);
        for (int c = 0; c < kColumnCount; ++c) {
            if (positions[c] >= count) {
                *incomplete = count < kLeastCells;
                return Fail(line, std::string("no ") + kColumnNames[c] + " cell (the row has " +
                                      std::to_string(count) + " cells, the header " +
                                      std::to_string(lastPosition + 1) +
                                      " or more); complete the row or remove it");
            }
        }
        if (beyond) {
            const std::string shift =
                separator == ','
                    ? "a thousands separator (1,234.50) or a comma inside a cell shifts the "
                      "columns; put such a cell in quotes (\"1,234.50\") or write the number "
                      "without separators"
                    : std::string("a ") + (separator == '\t' ? "tab" : "semicolon") +
                          " inside a cell shifts the columns; put such a cell in quotes";
            return Fail(line, "the row has " + std::to_string(count) + " cells, " +
                                  (headerless ? "the first row " : "the header ") +
                                  std::to_string(headerCells) + ": " + shift);
        }
        // Yahoo writes a day without trading as a row of nulls.
        if (IsNull(cells[kOpen]) && IsNull(cells[kHigh]) && IsNull(cells[kLow]) &&
            (positions[kClose] < 0 || IsNull(cells[kClose]))) {
            if (nullRows++ == 0) firstNullRow = line;
            return true;
        }

        PriceHistory& history = read.history;
        int32_t date = 0;
        int16_t minute = 0;
        if (!ReadDate(cells[kDate], line, &date, &minute)) return false;
        if (positions[kTime] >= 0 && !ParseTimeText(cells[kTime], &minute)) {
            return Fail(line, "not a time of day at a whole minute: '" + Printable(cells[kTime]) +
                                  "'; write times as HH:MM");
        }
        float open = 0.0f, high = 0.0f, low = 0.0f, close = 0.0f, volume = 0.0f;
        if (!ReadNumber(cells[kOpen], kOpen, line, &open) ||
            !ReadNumber(cells[kHigh], kHigh, line, &high) ||
            !ReadNumber(cells[kLow], kLow, line, &low) ||
            (positions[kClose] >= 0 && !ReadNumber(cells[kClose], kClose, line, &close))) {
            return false;
        }
        float tickVolume = 0.0f;
        if (!ReadCount(cells, kVolume, line, &volume) ||
            !ReadCount(cells, kTickVolume, line, &tickVolume)) {
            return false;
        }
        if (NeedsPriceWarning(high, low)) NotePrices(warnings, Place(line), high, low);

        NoteBar(order, BarKey(date, minute), line);
        history.date.push_back(date);
        if (history.intraday) history.minute.push_back(minute);
        history.open.push_back(open);
        history.high.push_back(high);
        history.low.push_back(low);
        if (positions[kClose] >= 0) history.close.push_back(close);
        if (positions[kVolume] >= 0) history.volume.push_back(volume);
        if (positions[kTickVolume] >= 0) tickVolumes.push_back(tickVolume);
        return true;
    }

    // A volume cell: empty, null or a dash (investing.com's) is 0 with a
    // note; a count may carry a K, M or B suffix ("1.23M").
    bool ReadCount(const std::string_view* cells, Column column, int64_t line, float* value) {
        if (positions[column] < 0) return true;
        const std::string_view cell = cells[column];
        if (cell.empty() || cell == "-" || IsNull(cell)) {
            if (column == kVolume && emptyVolumes++ == 0) firstEmptyVolume = line;
            return true;
        }
        std::string plain;
        if (ExpandMagnitude(cell, decimalMark, &plain)) {
            return ReadNumber(plain, column, line, value);
        }
        return ReadNumber(cell, column, line, value);
    }

    // MetaTrader 5 writes the traded volume as <VOL>, which is 0 where the
    // broker reports none (on every FX pair), and the number of ticks as
    // <TICKVOL>: the volume is the tick volume then.
    void ChooseVolume() {
        if (positions[kTickVolume] < 0) return;
        PriceHistory& history = read.history;
        if (positions[kVolume] >= 0 && std::any_of(history.volume.begin(), history.volume.end(),
                                                   [](float v) { return v != 0.0f; })) {
            return;
        }
        Note(positions[kVolume] >= 0 ? "the volume column is 0 on every row; the volume is the "
                                       "tick volume"
                                     : "no volume column; the volume is the tick volume");
        history.volume = std::move(tickVolumes);
    }

    // Finds the header (or the first row of a file without one) after any
    // title lines; false with the error set.
    bool ReadLayout(LineCursor* lines, std::string_view* firstRow, int64_t* firstRowLine) {
        std::string_view line;
        int64_t firstShort = 0;
        while (lines->Next(&line)) {
            if (IsBlank(line)) continue;
            // Guessed anew for each candidate line, because a title may hold other punctuation
            // than the table. The guess for the accepted line stays for the whole file.
            separator = FindSeparator(line);
            int32_t date = 0;
            const std::vector<std::string_view> cells = Cells(line, kLeastCells);
            // Tested before the title rule and the header, since a first data row would otherwise
            // be refused as a header without column names.
            if (!cells.empty() && LooksLikeDate(cells[0], &date) && ReadAsFirstRow(line)) {
                *firstRow = line;
                *firstRowLine = lines->number;
                return true;
            }
            // Remembered for the error below, which points at the first short line when no header
            // follows.
            if (cells.size() < static_cast<size_t>(kLeastCells)) {  // a title
                if (firstShort == 0) firstShort = lines->number;
                continue;
            }
            // A line with enough cells that is no data row has to be the header, so a missing
            // column ends the read instead of moving the search on.
            if (!ReadHeader(line, lines->number)) return false;
            *firstRowLine = 0;
            return true;
        }
        read.error = firstShort == 0
                         ? fileName + ": empty file, no header row"
                         : Place(firstShort) +
                               ": no header row: no line names the columns date, open, high and "
                               "low (separated by commas, semicolons or tabs); add one such as "
                               "date,open,high,low,close,volume";
        return false;
    }

    void Run() {
        const uint64_t start = TextAt(source, 0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        LineCursor lines(source, start, LineEndOf(source, start));
        std::string_view line;
        int64_t number = 0;
        if (!ReadLayout(&lines, &line, &number)) {
            if (lines.Failed()) {
                read.error = lines.Error();
            } else {
                read.noPriceColumns = true;
            }
            return;
        }
        const size_t rows = CountOf(source, lines.end) + 1;
        ReserveBars(&read.history, rows, positions[kClose] >= 0, positions[kVolume] >= 0);
        if (positions[kTickVolume] >= 0) tickVolumes.reserve(rows);
        BarOrder order;
        PriceWarnings warnings;
        bool formsChosen = false;
        while (number != 0 || lines.Next(&line)) {
            if (number == 0) number = lines.number;
            const int64_t at = number;
            number = 0;
            if (IsBlank(line)) continue;
            if (!formsChosen) {
                formsChosen = true;
                if (!ChooseForms(line, lines, at)) return;
            }
            bool incomplete = false;
            if (ReadRow(line, at, &order, &warnings, &incomplete)) continue;
            // A short last line after the rows is a footer (the terminal's
            // export names its source there).
            std::string_view after;
            LineCursor rest = lines;
            bool blankAfter = true;
            while (blankAfter && rest.Next(&after)) blankAfter = IsBlank(after);
            int32_t date = 0;
            const std::vector<std::string_view> cells = Cells(line, 1);
            const bool footer =
                incomplete && blankAfter && !(cells.size() == 1 && LooksLikeDate(cells[0], &date));
            if (!footer) return;
            read.error.clear();
        }
        if (lines.Failed()) {
            read.error = lines.Error();
            return;
        }
        ChooseVolume();
        if (nullRows > 0) {
            Note(Counted(nullRows, "row", "rows") + " of null prices left out (" +
                 AtLine(nullRows, firstNullRow) + ")");
        }
        if (emptyVolumes > 0) {
            Note(Counted(emptyVolumes, "empty volume cell", "empty volume cells") + " read as 0 (" +
                 AtLine(emptyVolumes, firstEmptyVolume) + ")");
        }
        FinishRead(&read, order, warnings, fileName,
                   [this](int64_t place) { return Place(place); });
    }
};

}  // namespace

PriceRead ReadCsvPrices(std::string_view bytes, const std::string& fileName) {
    return ReadCsvPrices(TextSource(bytes), fileName);
}

PriceRead ReadCsvPrices(const TextSource& source, const std::string& fileName) {
    CsvReader reader{source, fileName, {}, {}};
    reader.Run();
    if (!ReadOk(reader.read)) reader.read.history = PriceHistory{};
    return std::move(reader.read);
}

}  // namespace strokeseg::readers
