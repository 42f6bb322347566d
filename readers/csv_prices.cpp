#include "csv_prices.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "bar_order.h"
#include "calendar.h"
#include "price_text.h"
#include "reader_common.h"

namespace strokeseg::readers {

namespace {

enum Column { kDate, kTime, kOpen, kHigh, kLow, kClose, kVolume, kColumnCount };
const char* const kColumnNames[kColumnCount] = {"date", "time",  "open",  "high",
                                                "low",  "close", "volume"};
const bool kRequired[kColumnCount] = {true, false, true, true, true, false, false};

struct LineCursor {
    std::string_view rest;
    int64_t number = 0;

    bool Next(std::string_view* line) {
        if (rest.empty()) return false;
        const size_t end = rest.find('\n');
        *line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
        ++number;
        return true;
    }
};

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
                *problem = "a quote is not closed";
                return false;
            }
            if (i + 1 < line_.size() && line_[i + 1] == '"') {
                i += 2;
                continue;
            }
            break;
        }
        *cell = line_.substr(open + 1, i - open - 1);
        position_ = i + 1;
        SkipPadding();
        if (position_ < line_.size() && line_[position_] != separator_) {
            *problem = "text follows a closing quote";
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
    const char candidates[] = {',', ';', '\t'};
    size_t counts[3] = {0, 0, 0};
    bool quoted = false;
    for (char c : header) {
        if (c == '"') quoted = !quoted;
        for (int k = 0; k < 3 && !quoted; ++k) counts[k] += c == candidates[k] ? 1 : 0;
    }
    const auto best = std::max_element(counts, counts + 3) - counts;
    return candidates[best];
}

std::string Lowered(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

struct CsvReader {
    std::string_view bytes;
    const std::string& fileName;
    PriceRead read;
    int positions[kColumnCount];  // cell position of each column, -1 when absent
    int lastPosition = 0;
    char separator = ',';

    std::string Place(int64_t line) const { return fileName + ":" + std::to_string(line); }

    bool Fail(int64_t line, const std::string& message) {
        read.error = Place(line) + ": " + message;
        return false;
    }

    bool ReadHeader(std::string_view header, int64_t line) {
        separator = FindSeparator(header);
        std::fill(positions, positions + kColumnCount, -1);
        CellReader cells(header, separator);
        std::string_view cell;
        const char* problem = nullptr;
        std::vector<std::string> names;
        for (int position = 0; cells.Next(&cell, &problem); ++position) {
            names.push_back(Lowered(cell));
            for (int c = 0; c < kColumnCount; ++c) {
                if (positions[c] < 0 && names.back() == kColumnNames[c]) positions[c] = position;
            }
        }
        if (problem != nullptr) return Fail(line, std::string("header: ") + problem);
        for (int c = 0; c < kColumnCount; ++c) {
            if (kRequired[c] && positions[c] < 0) {
                std::string found;
                for (const auto& name : names)
                    found += (found.empty() ? "" : ", ") + Printable(name);
                return Fail(line, std::string("the header has no ") + kColumnNames[c] +
                                      " column (it names: " + found + ")");
            }
            lastPosition = std::max(lastPosition, positions[c]);
        }
        read.history.intraday = positions[kTime] >= 0;
        return true;
    }

    bool ReadNumber(std::string_view text, Column column, int64_t line, float* value) {
        const char* name = kColumnNames[column];
        switch (ParsePrice(text, value)) {
            case NumberStatus::Ok: return true;
            case NumberStatus::OutOfRange:
                return Fail(line, std::string(name) + " is out of the float range: '" +
                                      Printable(text) + "'");
            case NumberStatus::NotFinite:
                return Fail(
                    line, std::string(name) + " is not a finite number: '" + Printable(text) + "'");
            case NumberStatus::NotANumber: break;
        }
        if (text.empty()) return Fail(line, std::string(name) + " is empty");
        return Fail(line, std::string(name) + " is not a number: '" + Printable(text) + "'");
    }

    bool ReadRow(std::string_view row, int64_t line, BarOrder* order, int64_t* warned) {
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
        if (problem != nullptr) return Fail(line, problem);
        for (int c = 0; c < kColumnCount; ++c) {
            if (positions[c] >= count) {
                return Fail(line, std::string("no ") + kColumnNames[c] + " cell (the row has " +
                                      std::to_string(count) + " cells)");
            }
        }

        PriceHistory& history = read.history;
        int32_t date = 0;
        if (!ParseDateText(cells[kDate], &date)) {
            return Fail(line, "not a date: '" + Printable(cells[kDate]) + "'");
        }
        int16_t minute = 0;
        if (history.intraday && !ParseTimeText(cells[kTime], &minute)) {
            return Fail(line, "not a time of day (HH:MM): '" + Printable(cells[kTime]) + "'");
        }
        float open = 0.0f, high = 0.0f, low = 0.0f, close = 0.0f, volume = 0.0f;
        if (!ReadNumber(cells[kOpen], kOpen, line, &open) ||
            !ReadNumber(cells[kHigh], kHigh, line, &high) ||
            !ReadNumber(cells[kLow], kLow, line, &low) ||
            (positions[kClose] >= 0 && !ReadNumber(cells[kClose], kClose, line, &close)) ||
            (positions[kVolume] >= 0 && !ReadNumber(cells[kVolume], kVolume, line, &volume))) {
            return false;
        }
        if (high < low) WarnHighBelowLow(&read, warned, Place(line), high, low);

        NoteBar(order, BarKey(date, minute), line);
        history.date.push_back(date);
        if (history.intraday) history.minute.push_back(minute);
        history.open.push_back(open);
        history.high.push_back(high);
        history.low.push_back(low);
        if (positions[kClose] >= 0) history.close.push_back(close);
        if (positions[kVolume] >= 0) history.volume.push_back(volume);
        return true;
    }

    void Run() {
        const std::string_view bom = "\xEF\xBB\xBF";
        LineCursor lines{bytes.substr(0, bom.size()) == bom ? bytes.substr(bom.size()) : bytes};
        std::string_view line;
        bool haveHeader = false;
        while (!haveHeader && lines.Next(&line)) {
            if (IsBlank(line)) continue;
            if (!ReadHeader(line, lines.number)) return;
            haveHeader = true;
        }
        if (!haveHeader) {
            read.error = fileName + ": empty file, no header row";
            return;
        }
        const auto rows = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
        ReserveBars(&read.history, rows, positions[kClose] >= 0, positions[kVolume] >= 0);
        BarOrder order;
        int64_t warned = 0;
        while (lines.Next(&line)) {
            if (IsBlank(line)) continue;
            if (!ReadRow(line, lines.number, &order, &warned)) return;
        }
        FinishRead(&read, order, warned, fileName, [this](int64_t place) { return Place(place); });
    }
};

}  // namespace

PriceRead ReadCsvPrices(std::string_view bytes, const std::string& fileName) {
    CsvReader reader{bytes, fileName, {}, {}, 0, ','};
    reader.Run();
    if (!ReadOk(reader.read)) reader.read.history = PriceHistory{};
    return std::move(reader.read);
}

}  // namespace strokeseg::readers
