/*
 * Writes and reads gettext PO files for exchange documents. writePo emits a header entry with the
 * language and project fields, then one entry per unit: notes and the byte limit as extracted
 * comments, state and the extra markers as flags, and the unit's id as msgctxt. PoParser reads
 * line by line, gathering each entry's parts in entry_ and pointing current_ at the string that
 * later quoted lines extend. finishEntry turns a complete entry into a unit, or reads it as the
 * header when its msgid is empty and it has no context. Plural forms and obsolete entries are
 * parsed but not kept.
 */
#include "interchange/po_format.hpp"

#include <charconv>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "interchange/xml_support.hpp"
#include "platform/platform.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"

namespace varnelle::interchange {

namespace {

// Flags beyond gettext's own carry what the format has no word for; gettext's tools keep
// unknown flags as they are.
constexpr std::string_view kFuzzyFlag = "fuzzy";
// These flags carry the Final state, translate=false and undecided. writePo emits them and
// finishEntry reads them back.
constexpr std::string_view kFinalFlag = "varnelle-final";
constexpr std::string_view kNoTranslateFlag = "varnelle-no-translate";
constexpr std::string_view kUndecidedFlag = "varnelle-undecided";
constexpr std::string_view kLimitPrefix = "max ";
// "max 12 bytes (GBK)": the unit's room in bytes of the project's code page ("CP950", ...).
constexpr std::string_view kLimitSuffix = " bytes (";

// Names the code page in the limit comment. A tag that languageFromTag does not accept, including
// an empty one, falls back to the default target language. Code page 950 gives "CP950".
std::string limitCodePage(const ExchangeDocument& doc) {
    const TargetLanguage language =
        languageFromTag(doc.targetLanguage).value_or(targetLanguage(kDefaultTargetLanguage));
    if (language.id == TargetLanguageId::SimplifiedChinese) return "GBK";
    return "CP" + std::to_string(language.codePage);
}

// Writes a quoted string that unquote reads back. Backslash, quote and the usual whitespace get
// letter escapes, other control bytes and DEL get three octal digits, and every other byte, UTF-8
// included, is copied as is.
void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char kOctal[] = "01234567";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                // Always three digits, so a digit that follows cannot join the escape when read.
                // Byte 0x1b becomes \033: (27>>6)&7 = 0, (27>>3)&7 = 3, 27&7 = 3.
                if (byte < 0x20 || byte == 0x7f) {
                    out += '\\';
                    out += kOctal[(byte >> 6) & 7];
                    out += kOctal[(byte >> 3) & 7];
                    out += kOctal[byte & 7];
                } else {
                    out += c;
                }
            }
        }
    }
    out += '"';
}

// Comment lines end at a line break; a break inside a note becomes a space.
std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

// PO names languages the POSIX way: zh_CN.
std::string posixLanguage(std::string_view tag) {
    std::string name(tag);
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return name;
}

std::string bcp47Language(std::string_view name) {
    // Drops any codeset or modifier and turns underscores into hyphens, so zh_CN.UTF-8 becomes
    // zh-CN.
    std::string tag(name.substr(0, name.find_first_of(".@")));
    for (char& c : tag) {
        if (c == '_') c = '-';
    }
    return tag;
}

std::string revisionDate() {
    const std::time_t now = std::time(nullptr);
    // Taken in UTC to match the fixed +0000 offset in the format.
    const std::tm utc = platform::utcTime(now);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M+0000", &utc);
    return buffer;
}

// One entry's parts as read. The optionals tell a keyword given with an empty text from one that
// never appeared. `line` is the first line that added anything, used in errors about the whole
// entry.
struct PoEntry {
    std::optional<std::string> context;
    std::optional<std::string> id;
    std::optional<std::string> translation;
    std::vector<std::string> extracted;
    std::vector<std::string> flags;
    std::size_t line = 0;
};

class PoParser {
  public:
    explicit PoParser(std::string_view content) : content_(content) {}

    // entryCount receives the number of complete entries, header included, and is set only on
    // success.
    Expected<ExchangeDocument> parse(std::size_t& entryCount) {
        // A leading UTF-8 byte order mark is skipped, so it cannot end up in the first keyword.
        if (content_.starts_with("\xEF\xBB\xBF")) content_.remove_prefix(3);
        // A file without a Language field therefore reads as not saying, and checkExchangeLanguage
        // lets such a file pass.
        doc_.targetLanguage.clear();  // a header's Language names it
        std::size_t pos = 0;
        // The `<=` together with the break reads the text after the last newline as a line too.
        // After a final newline that line is empty, which only finishes the entry.
        while (pos <= content_.size()) {
            const std::size_t end = std::min(content_.find('\n', pos), content_.size());
            std::string_view line = content_.substr(pos, end - pos);
            if (line.ends_with('\r')) line.remove_suffix(1);
            ++lineNumber_;
            if (auto handled = handleLine(line); !handled) return std::unexpected(handled.error());
            if (end == content_.size()) break;
            pos = end + 1;
        }
        // The last entry need not be followed by a blank line, so it is finished here.
        if (auto finished = finishEntry(); !finished) return std::unexpected(finished.error());
        entryCount = entryCount_;
        return std::move(doc_);
    }

  private:
    std::unexpected<Error> failHere(std::string text, std::size_t column = 1) const {
        return fail(Error::Code::Format, std::move(text),
                    "line " + std::to_string(lineNumber_) + ", column " + std::to_string(column));
    }

    // Any collected part, even a lone comment, counts as an open entry.
    [[nodiscard]] bool inEntry() const {
        return entry_.context || entry_.id || entry_.translation || !entry_.extracted.empty() ||
               !entry_.flags.empty();
    }

    Expected<void> handleLine(std::string_view line) {
        const std::size_t start = line.find_first_not_of(" \t");
        // A blank or whitespace-only line ends the entry.
        if (start == std::string_view::npos) return finishEntry();
        const std::size_t indent = start;
        line.remove_prefix(start);
        if (line.starts_with('#')) {
            // A comment after a complete entry starts the next one.
            if (entry_.translation) {
                if (auto finished = finishEntry(); !finished) return finished;
            }
            if (line.starts_with("#~")) return {};  // obsolete entries stay out
            // Keeps the text after "#." minus one leading space. The entry's line is recorded only
            // if nothing came before.
            if (line.starts_with("#.")) {
                std::string_view text = line.substr(2);
                if (text.starts_with(' ')) text.remove_prefix(1);
                entry_.extracted.emplace_back(text);
                if (!entry_.line) entry_.line = lineNumber_;
            } else if (line.starts_with("#,")) {
                std::string_view flags = line.substr(2);
                while (!flags.empty()) {
                    const std::size_t comma = std::min(flags.find(','), flags.size());
                    std::string_view flag = flags.substr(0, comma);
                    const std::size_t first = flag.find_first_not_of(" \t");
                    const std::size_t last = flag.find_last_not_of(" \t");
                    if (first != std::string_view::npos) {
                        entry_.flags.emplace_back(flag.substr(first, last - first + 1));
                    }
                    // min covers the last piece, where `comma` equals the size.
                    flags.remove_prefix(std::min(comma + 1, flags.size()));
                }
                if (!entry_.line) entry_.line = lineNumber_;
            }
            // Other comments, such as translator or reference comments, are dropped.
            return {};
        }
        if (line.starts_with('"')) {
            // A continuation line extends whatever string the last keyword opened. current_ is
            // null at the start and after every finishEntry, so a stray quoted line is an error.
            if (!current_) return failHere("text without a keyword before it", indent + 1);
            auto text = unquote(line, indent);
            if (!text) return std::unexpected(text.error());
            *current_ += *text;
            return {};
        }
        const std::size_t space = line.find_first_of(" \t");
        const std::string_view keyword = line.substr(0, space);
        if (space == std::string_view::npos) {
            return failHere("keyword without a quoted text: " + std::string(keyword), indent + 1);
        }
        std::string_view rest = line.substr(space);
        const std::size_t restStart = rest.find_first_not_of(" \t");
        if (restStart == std::string_view::npos) {
            return failHere("keyword without a quoted text: " + std::string(keyword), indent + 1);
        }
        // The 0-based column of the opening quote, used for unquote's error positions.
        const std::size_t restColumn = indent + space + restStart;
        rest.remove_prefix(restStart);

        std::string* slot = nullptr;
        if (keyword == "msgctxt" || keyword == "msgid") {
            // A msgctxt or msgid after a msgstr begins a new entry even without a blank line in
            // between.
            if (entry_.translation) {
                if (auto finished = finishEntry(); !finished) return finished;
            }
            if (keyword == "msgctxt") {
                // msgctxt must come first; a second one, or one after msgid, is an error.
                if (entry_.context || entry_.id)
                    return failHere("msgctxt out of place", indent + 1);
                entry_.context.emplace();
                slot = &*entry_.context;
            } else {
                if (entry_.id) return failHere("second msgid in one entry", indent + 1);
                entry_.id.emplace();
                slot = &*entry_.id;
            }
            if (!entry_.line) entry_.line = lineNumber_;
        } else if (keyword == "msgid_plural") {
            if (!entry_.id || entry_.translation) {
                return failHere("msgid_plural out of place", indent + 1);
            }
            slot = &discard_;  // plural forms: the singular stands for the unit
        } else if (keyword == "msgstr" || keyword.starts_with("msgstr[")) {
            if (!entry_.id) return failHere("msgstr without msgid", indent + 1);
            // msgstr[0] serves as the translation, matching the singular msgid; a plain msgstr and
            // msgstr[0] cannot both appear.
            if (keyword == "msgstr" || keyword == "msgstr[0]") {
                if (entry_.translation) return failHere("second msgstr in one entry", indent + 1);
                entry_.translation.emplace();
                slot = &*entry_.translation;
            } else {
                // Later plural strings need msgstr[0] first. Only the "msgstr[" prefix is checked,
                // so any index is accepted and thrown away.
                if (!entry_.translation) return failHere("plural msgstr out of order", indent + 1);
                slot = &discard_;
            }
        } else {
            return failHere("unknown keyword: " + std::string(keyword), indent + 1);
        }
        // Emptied at every keyword, so plural texts never pile up across entries.
        discard_.clear();
        current_ = slot;
        auto text = unquote(rest, restColumn);
        if (!text) return std::unexpected(text.error());
        *current_ += *text;
        return {};
    }

    // The text of one quoted string; `column` is where the string starts, 0-based.
    Expected<std::string> unquote(std::string_view quoted, std::size_t column) const {
        // Escapes follow C: letter escapes, up to three octal digits, and \x with at most two hex
        // digits. A backslash as the last character falls through to the unterminated error.
        if (!quoted.starts_with('"')) return failHere("a quoted text was expected", column + 1);
        std::string text;
        std::size_t i = 1;
        for (; i < quoted.size() && quoted[i] != '"'; ++i) {
            if (quoted[i] != '\\') {
                text += quoted[i];
                continue;
            }
            if (++i == quoted.size()) break;
            const char c = quoted[i];
            switch (c) {
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'a':
                    text += '\a';
                    break;
                case 'b':
                    text += '\b';
                    break;
                case 'f':
                    text += '\f';
                    break;
                case 'v':
                    text += '\v';
                    break;
                case '\\':
                case '"':
                case '\'':
                case '?':
                    text += c;
                    break;
                default:
                    if (c >= '0' && c <= '7') {
                        unsigned value = 0;
                        std::size_t digits = 0;
                        // "\101" gives 65, while "\400" gives 256 and is refused. The loop stops
                        // after three digits, so "\1012" is 'A' then '2'.
                        while (digits < 3 && i < quoted.size() && quoted[i] >= '0' &&
                               quoted[i] <= '7') {
                            value = value * 8 + static_cast<unsigned>(quoted[i] - '0');
                            ++i;
                            ++digits;
                        }
                        // Steps back onto the last digit, because the outer loop's ++i moves past
                        // it.
                        --i;
                        if (value > 0xff)
                            return failHere("octal escape out of range", column + i + 1);
                        text += static_cast<char>(value);
                    } else if (c == 'x') {
                        unsigned value = 0;
                        const char* first = quoted.data() + i + 1;
                        // At most two hex digits are read: "\x41B" gives 0x41 and then 'B' as
                        // plain text. "\x" with no hex digit fails in from_chars.
                        const char* last = quoted.data() + std::min(quoted.size(), i + 3);
                        const auto [end, ec] = std::from_chars(first, last, value, 16);
                        if (ec != std::errc{}) return failHere("bad hex escape", column + i + 1);
                        i += static_cast<std::size_t>(end - first);
                        text += static_cast<char>(value);
                    } else {
                        return failHere(std::string("unknown escape \\") + c, column + i + 1);
                    }
            }
        }
        // i reaches the end only when no closing quote was found.
        if (i >= quoted.size()) return failHere("unterminated quoted text", column + 1);
        const std::string_view after = quoted.substr(i + 1);
        // Only whitespace may follow the closing quote, so two quoted strings on one line are
        // refused.
        if (const std::size_t extra = after.find_first_not_of(" \t");
            extra != std::string_view::npos) {
            return failHere("text after the closing quote", column + i + extra + 2);
        }
        return text;
    }

    Expected<void> finishEntry() {
        current_ = nullptr;
        // Nothing was collected, so a blank line between entries does nothing.
        if (!inEntry()) return {};
        // Moved out and reset before any return, so neither an error nor a comment-only block
        // carries over into the next entry.
        PoEntry entry = std::move(entry_);
        entry_ = {};
        if (!entry.id && !entry.context) {
            // Comments alone (a file's leading remarks) make no entry.
            return {};
        }
        // The error points at the entry's first line, not at the line being read.
        if (!entry.id || !entry.translation) {
            return fail(Error::Code::Format,
                        entry.id ? "entry without msgstr" : "entry without msgid",
                        "line " + std::to_string(entry.line) + ", column 1");
        }
        // The header counts, so readAsPo accepts a file that holds only a header.
        ++entryCount_;
        // An empty msgid without msgctxt is the header; an empty msgid with a context becomes a
        // unit.
        if (!entry.context && entry.id->empty()) {
            readHeader(*entry.translation);
            return {};
        }
        ExchangeUnit unit;
        // The id comes from msgctxt, which writePo always writes. For a file without it the source
        // text serves as the id.
        unit.id = entry.context ? *entry.context : *entry.id;
        unit.source = std::move(*entry.id);
        unit.target = std::move(*entry.translation);
        bool fuzzy = false;
        bool final = false;
        for (const std::string& flag : entry.flags) {
            if (flag == kFuzzyFlag) fuzzy = true;
            if (flag == kFinalFlag) final = true;
            if (flag == kNoTranslateFlag) unit.translate = false;
            if (flag == kUndecidedFlag) unit.undecided = true;
        }
        // fuzzy outranks the final flag, and an empty target without fuzzy is New even when marked
        // final.
        if (fuzzy) {
            unit.state = ExchangeUnit::State::NeedsReview;
        } else if (unit.target.empty()) {
            unit.state = ExchangeUnit::State::New;
        } else {
            unit.state = final ? ExchangeUnit::State::Final : ExchangeUnit::State::Translated;
        }
        for (const std::string& comment : entry.extracted) {
            const std::string_view text = comment;
            const auto suffix = text.find(kLimitSuffix);
            // Must match writePo's form: in "max 12 bytes (GBK)" the count is "12", and the code
            // page name is not checked. A count that does not parse completely falls through and
            // is kept as a note.
            if (text.starts_with(kLimitPrefix) && suffix != std::string_view::npos &&
                text.ends_with(")")) {
                const std::string_view count =
                    text.substr(kLimitPrefix.size(), suffix - kLimitPrefix.size());
                std::uint32_t value = 0;
                const auto [end, ec] =
                    std::from_chars(count.data(), count.data() + count.size(), value);
                if (ec == std::errc{} && end == count.data() + count.size()) {
                    unit.maxBytes = value;
                    continue;
                }
            }
            // "form: frmMain" becomes {"form","frmMain"}. A comment without ": " becomes a note
            // with an empty key, which is how writePo writes such a note.
            const std::size_t colon = text.find(": ");
            if (colon == std::string_view::npos) {
                unit.notes.emplace_back(std::string(), std::string(text));
            } else {
                unit.notes.emplace_back(std::string(text.substr(0, colon)),
                                        std::string(text.substr(colon + 2)));
            }
        }
        doc_.units.push_back(std::move(unit));
        return {};
    }

    // Reads the "Name: value" lines of the header's msgstr. Lines without a colon or with an empty
    // value are skipped, and a field that appears twice keeps its last value.
    void readHeader(std::string_view header) {
        while (!header.empty()) {
            const std::size_t end = std::min(header.find('\n'), header.size());
            const std::string_view field = header.substr(0, end);
            header.remove_prefix(std::min(end + 1, header.size()));
            const std::size_t colon = field.find(':');
            if (colon == std::string_view::npos) continue;
            const std::string_view name = field.substr(0, colon);
            std::string_view value = field.substr(colon + 1);
            while (value.starts_with(' ')) value.remove_prefix(1);
            if (value.empty()) continue;
            // Read back through bcp47Language, so zh_CN becomes zh-CN.
            if (name == "Language") doc_.targetLanguage = bcp47Language(value);
            if (name == "X-Source-Language") doc_.sourceLanguage = bcp47Language(value);
            if (name == "Project-Id-Version") doc_.original = std::string(value);
        }
    }

    std::string_view content_;
    std::size_t lineNumber_ = 0;
    std::size_t entryCount_ = 0;
    PoEntry entry_;
    // Points into entry_ or discard_. finishEntry nulls it before resetting entry_, whose strings
    // it may point into.
    std::string* current_ = nullptr;
    // Receives msgid_plural and the later msgstr[n] texts so that continuation lines have
    // somewhere to go.
    std::string discard_;
    ExchangeDocument doc_;
};

}  // namespace

std::string writePo(const ExchangeDocument& doc) {
    std::string header;
    // oneLine keeps the file name to a single header field, since readHeader splits fields at line
    // breaks.
    header += "Project-Id-Version: " + oneLine(detail::xmlSafeText(doc.original)) + "\n";
    header += "PO-Revision-Date: " + revisionDate() + "\n";
    header += "Last-Translator: \n";
    header += "Language-Team: \n";
    header += "MIME-Version: 1.0\n";
    header += "Content-Type: text/plain; charset=UTF-8\n";
    header += "Content-Transfer-Encoding: 8bit\n";
    // Tags are written POSIX style and turned back by bcp47Language: zh-CN is written as zh_CN.
    header += "Language: " + posixLanguage(oneLine(doc.targetLanguage)) + "\n";
    header += "X-Source-Language: " + posixLanguage(oneLine(doc.sourceLanguage)) + "\n";
    header += "X-Generator: Varnelle\n";

    // The header the usual way: one field a line.
    std::string out = "msgid \"\"\nmsgstr \"\"\n";
    std::string_view fields = header;
    while (!fields.empty()) {
        // Every field ends in '\n', so find always succeeds here and each piece is one field
        // quoted with its "\n".
        const std::size_t end = fields.find('\n') + 1;
        appendQuoted(out, fields.substr(0, end));
        out += '\n';
        fields.remove_prefix(end);
    }
    for (const ExchangeUnit& unit : doc.units) {
        // A blank line before each unit ends the previous entry for readers.
        out += '\n';
        for (const auto& [key, value] : unit.notes) {
            out += "#. ";
            if (!key.empty()) out += oneLine(key) + ": ";
            out += oneLine(value) + "\n";
        }
        if (unit.maxBytes) {
            // maxBytes 12 in a zh-CN document gives "#. max 12 bytes (GBK)", which finishEntry
            // reads back as 12.
            out += "#. " + std::string(kLimitPrefix) + std::to_string(*unit.maxBytes) +
                   std::string(kLimitSuffix) + limitCodePage(doc) + ")\n";
        }
        std::vector<std::string_view> flags;
        if (unit.state == ExchangeUnit::State::NeedsReview) flags.push_back(kFuzzyFlag);
        if (unit.state == ExchangeUnit::State::Final) flags.push_back(kFinalFlag);
        if (!unit.translate) flags.push_back(kNoTranslateFlag);
        if (unit.undecided) flags.push_back(kUndecidedFlag);
        if (!flags.empty()) {
            out += "#, ";
            for (std::size_t i = 0; i < flags.size(); ++i) {
                if (i) out += ", ";
                out += flags[i];
            }
            out += '\n';
        }
        // msgctxt is always written, so units with the same source stay distinct entries and the
        // reader takes the id from it.
        out += "msgctxt ";
        appendQuoted(out, unit.id);
        out += "\nmsgid ";
        appendQuoted(out, unit.source);
        out += "\nmsgstr ";
        appendQuoted(out, unit.target);
        out += '\n';
    }
    return out;
}

Expected<ExchangeDocument> readPo(std::string_view content) {
    std::size_t entries = 0;
    // The entry count is thrown away here; detail::readPo returns it for format detection.
    return PoParser(content).parse(entries);
}

Expected<ExchangeDocument> detail::readPo(std::string_view content, std::size_t& entries) {
    return PoParser(content).parse(entries);
}

}  // namespace varnelle::interchange
