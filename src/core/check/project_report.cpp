/*
 * Builds the project's quality report as a single HTML string, along with the row-place, escaping
 * and word-count helpers it uses. projectReportHtml appends sections to one buffer in a fixed
 * order: a header with the language and the error and warning counts, per-status and per-form
 * tallies of rows, original bytes and words, lists of rows to translate and to review, then the
 * findings split by kind through predicate functions, and last the unbalanced blocks. Row texts,
 * names and messages go through htmlEscaped, mostly via cell and head. Long lists stop after
 * kListedRows entries with a note of how many were left out.
 */
#include "check/project_report.hpp"

#include <array>
#include <map>
#include <vector>

#include "check/consistency_checks.hpp"
#include "edit/translation_progress.hpp"

namespace varnelle {

// Unicode rows are named by offset alone. ASCII rows add form.control.property when they come from
// form data, otherwise the control name if there is one. The parts are joined in code page bytes
// before the conversion to UTF-8.
std::string rowPlace(const ProjectTables& t, TableKind table, std::size_t row) {
    if (table == TableKind::Unicode) return "Unicode " + std::to_string(t.unicode.at(row).offset);
    const auto& r = t.ascii.at(row);
    std::string place = "ASCII " + std::to_string(r.offset);
    if (r.fromFormData())
        place += " " + t.codePage.toUtf8Lossy(r.form + "." + r.controlName + "." + r.property);
    else if (!r.controlName.empty())
        place += " " + t.codePage.toUtf8Lossy(r.controlName);
    return place;
}

// The scan works byte by byte. Every byte of a multibyte UTF-8 sequence is 0x80 or above, so none
// matches these cases and the sequence passes through intact.
std::string htmlEscaped(std::string_view utf8) {
    std::string out;
    // Only the minimum; each escape makes the output grow.
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// E.g. "&File 文件 v2" counts 4: '&' leaves the run state alone, "File" is one word, each of 文 and 件
// is one, and "v2" is one. A CJK character also ends a Latin run, so "ab文cd" counts 3.
std::size_t wordCount(std::u16string_view text) {
    const auto isCjk = [](char16_t c) {
        return (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
               (c >= 0xF900 && c <= 0xFAFF);
    };
    const auto isWordChar = [](char16_t c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
               c == u'\'' || (c >= 0xC0 && c < 0x2000);
    };
    std::size_t words = 0;
    bool inWord = false;
    for (const char16_t c : text) {
        if (isCjk(c)) {
            ++words;
            inWord = false;
        } else if (isWordChar(c)) {
            // Only the first word character of a run adds to the count.
            words += !inWord;
            inWord = true;
        } else if (c != u'&') {  // an access key marker does not split "&File"
            inWord = false;
        }
    }
    return words;
}

namespace {

using Kind = CheckFinding::Kind;

// Tallies one bucket (a status, or a form) of rows: row count, original bytes in the code page,
// original words, and translation progress.
struct Counts {
    std::size_t rows = 0, bytes = 0, words = 0;
    TranslationProgress progress;
    void add(std::string_view original, const CodePage& cp, RowStatus status) {
        ++rows;
        bytes += original.size();
        words += wordCount(cp.toUtf16Lossy(original));
        progress.add(status);
    }
};

// The most rows or findings a single list shows.
constexpr std::size_t kListedRows = 2000;

std::string cell(std::string_view utf8) {
    return "<td>" + htmlEscaped(utf8) + "</td>";
}
// Numbers are right-aligned through the n class in kStyle.
std::string cell(std::size_t n) {
    return "<td class=n>" + std::to_string(n) + "</td>";
}
std::string head(std::initializer_list<std::string_view> names) {
    std::string s = "<tr>";
    for (auto n : names) s += "<th>" + htmlEscaped(n) + "</th>";
    return s + "</tr>\n";
}

// The texts of a row for lists (line breaks shown as "↵").
struct RowTexts {
    std::string original, translation;
    RowStatus status;
};
// Converts to UTF-8 and drops CR while LF becomes ↵, so "a\r\nb" shows as "a↵b". These bytes never
// occur inside multibyte UTF-8 sequences.
RowTexts textsOf(const ProjectTables& t, TableKind table, std::size_t row) {
    const auto show = [&t](const std::string& s) {
        std::string out;
        for (const char c : t.codePage.toUtf8Lossy(s)) {
            if (c == '\n')
                out += "↵";
            else if (c != '\r')
                out += c;
        }
        return out;
    };
    if (table == TableKind::Unicode) {
        const auto& r = t.unicode.at(row);
        return {show(r.original), show(r.translation), r.status};
    }
    const auto& r = t.ascii.at(row);
    return {show(r.original), show(r.translation), r.status};
}

// Rows not taken from form data are grouped by their block number.
std::string formOf(const ProjectTables& t, const AsciiEntry& r) {
    if (r.fromFormData()) return t.codePage.toUtf8Lossy(r.form);
    return "块 " + std::to_string(r.block);
}

// The arrays are indexed by the status's enum value, so each RowStatus value must be below the
// number of kAllRowStatuses.
void statusSection(const ProjectTables& t, std::string& html) {
    std::array<Counts, std::size(kAllRowStatuses)> ascii{}, unicode{};
    for (const auto& r : t.ascii.rows())
        ascii[static_cast<std::size_t>(r.status)].add(r.original, t.codePage, r.status);
    for (const auto& r : t.unicode.rows())
        unicode[static_cast<std::size_t>(r.status)].add(r.original, t.codePage, r.status);
    html += "<h2>按状态</h2>\n<table>\n" +
            head({"状态", "ASCII 行", "Unicode 行", "行数", "字节（原文）", "词数（原文）"});
    Counts total;
    for (const RowStatus s : kAllRowStatuses) {
        const auto& a = ascii[static_cast<std::size_t>(s)];
        const auto& u = unicode[static_cast<std::size_t>(s)];
        html += "<tr>" + cell(statusName(s)) + cell(a.rows) + cell(u.rows) + cell(a.rows + u.rows) +
                cell(a.bytes + u.bytes) + cell(a.words + u.words) + "</tr>\n";
        total.rows += a.rows + u.rows;
        total.bytes += a.bytes + u.bytes;
        total.words += a.words + u.words;
    }
    // The per-table columns of the total use the tables' counts, while the other columns sum the
    // tallies.
    html += "<tr class=total>" + cell("合计") + cell(t.ascii.count()) + cell(t.unicode.count()) +
            cell(total.rows) + cell(total.bytes) + cell(total.words) + "</tr>\n</table>\n";
}

// The map is for lookup only; order keeps the forms in their first-occurrence order among the
// ASCII rows.
void formSection(const ProjectTables& t, std::string& html) {
    std::vector<std::string> order;
    std::map<std::string, Counts> forms;
    for (const auto& r : t.ascii.rows()) {
        const auto name = formOf(t, r);
        if (!forms.contains(name)) order.push_back(name);
        forms[name].add(r.original, t.codePage, r.status);
    }
    Counts code;
    for (const auto& r : t.unicode.rows()) code.add(r.original, t.codePage, r.status);
    html += "<h2>按窗体</h2>\n<table>\n" +
            head({"窗体", "行数", "字节（原文）", "词数（原文）", "已完成/需翻译", "完成"});
    const auto line = [&html](std::string_view name, const Counts& c) {
        html += "<tr>" + cell(name) + cell(c.rows) + cell(c.bytes) + cell(c.words) +
                "<td class=n>" + c.progress.fraction() + "</td><td class=n>" +
                std::to_string(c.progress.percent()) + "%</td></tr>\n";
    };
    for (const auto& name : order) line(name, forms[name]);
    // All Unicode rows share one line, shown only when there is at least one.
    if (code.rows) line("代码中的 Unicode 字串", code);
    html += "</table>\n";
}

// Rows are listed in table order, ASCII first. A row is taken once for each entry of statuses that
// it matches, so the statuses are expected to be distinct.
void rowList(const ProjectTables& t, std::string_view title, std::span<const RowStatus> statuses,
             std::string& html) {
    std::vector<std::pair<TableKind, std::size_t>> rows;
    const auto take = [&](TableKind kind, const auto& table) {
        for (std::size_t i = 0; i < table.size(); ++i)
            for (const RowStatus s : statuses)
                if (table[i].status == s) rows.emplace_back(kind, i);
    };
    take(TableKind::Ascii, t.ascii.rows());
    take(TableKind::Unicode, t.unicode.rows());
    // The heading counts every matching row, including those past the cap.
    html += "<h2>" + htmlEscaped(title) + "（" + std::to_string(rows.size()) + " 行）</h2>\n";
    if (rows.empty()) return;
    html += "<table>\n" + head({"位置", "状态", "原文", "译文"});
    for (std::size_t i = 0; i < rows.size() && i < kListedRows; ++i) {
        const auto [kind, row] = rows[i];
        const auto texts = textsOf(t, kind, row);
        html += "<tr>" + cell(rowPlace(t, kind, row)) + cell(statusName(texts.status)) +
                cell(texts.original) + cell(texts.translation) + "</tr>\n";
    }
    html += "</table>\n";
    if (rows.size() > kListedRows)
        html += "<p>其余 " + std::to_string(rows.size() - kListedRows) + " 行未列出。</p>\n";
}

// Findings keep their input order. introHtml is inserted as it is, so it must already be HTML.
void findingList(const ProjectTables& t, std::string_view title, std::span<const CheckFinding> all,
                 bool (*belongs)(Kind), std::string& html, std::string_view introHtml = {}) {
    std::vector<const CheckFinding*> found;
    for (const auto& f : all)
        if (belongs(f.kind)) found.push_back(&f);
    html += "<h2>" + htmlEscaped(title) + "（" + std::to_string(found.size()) + " 处）</h2>\n";
    html += introHtml;
    if (found.empty()) return;
    html += "<table>\n" + head({"级别", "位置", "原文", "译文", "说明"});
    for (std::size_t i = 0; i < found.size() && i < kListedRows; ++i) {
        const CheckFinding& f = *found[i];
        const bool error = f.severity == CheckFinding::Severity::Error;
        const auto texts = textsOf(t, f.table, f.row);
        html += std::string(error ? "<tr class=error>" : "<tr>") + cell(error ? "错误" : "警告") +
                cell(rowPlace(t, f.table, f.row)) + cell(texts.original) + cell(texts.translation) +
                cell(f.message) + "</tr>\n";
    }
    html += "</table>\n";
    if (found.size() > kListedRows)
        html += "<p>其余 " + std::to_string(found.size() - kListedRows) + " 处未列出。</p>\n";
}

bool isInconsistency(Kind k) {
    return k == Kind::Inconsistent;
}
bool isPunctuation(Kind k) {
    return k == Kind::PunctuationWidth;
}
bool isFit(Kind k) {
    return k == Kind::TextDoesNotFit || k == Kind::ControlOverlaps ||
           k == Kind::ControlLeavesContainer;
}
bool isTerminology(Kind k) {
    return k == Kind::Terminology;
}
// Every kind not claimed by the other four predicates falls here, so a new Kind shows among the
// text checks unless one of them claims it.
bool isTextCheck(Kind k) {
    return !isInconsistency(k) && !isPunctuation(k) && !isFit(k) && !isTerminology(k);
}

// pre-wrap keeps the spaces of texts visible; the n, total and error classes are set by cell,
// statusSection, findingList and unbalancedList.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:2em;color:#222}"
    "table{border-collapse:collapse;margin-bottom:1em}"
    "th,td{border:1px solid #bbb;padding:2px "
    "8px;text-align:left;vertical-align:top;white-space:pre-wrap}"
    "th{background:#eee}td.n{text-align:right}tr.total td{font-weight:bold}"
    "tr.error td{color:#a00}";

// The blocks (forms) a patch run refuses until their rows give up the bytes they grew.
void unbalancedList(std::span<const BalanceLine> unbalanced, std::string& html) {
    // The heading always appears, with the count 0 when nothing is unbalanced.
    html += "<h2>未配平（" + std::to_string(unbalanced.size()) + " 处）</h2>\n";
    if (unbalanced.empty()) return;
    html += "<table>\n" + head({"级别", "块（窗体）"});
    for (const auto& line : unbalanced)
        html += "<tr class=error>" + cell("错误") + cell(balanceLineText(line)) + "</tr>\n";
    html += "</table>\n";
}

}  // namespace

std::string projectReportHtml(const ProjectTables& t, std::string_view programName,
                              const ProjectFindings& input) {
    const std::string title = "质量报告：" + std::string(programName);
    std::string html =
        "<!DOCTYPE html>\n<html lang=zh-CN>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
        htmlEscaped(title) + "</title>\n<style>" + std::string(kStyle) +
        "</style>\n</head>\n<body>\n<h1>" + htmlEscaped(title) + "</h1>\n";
    // The counts come from ProjectFindings, so the errors include the unbalanced blocks.
    html += "<p>目标语言：" + htmlEscaped(languageDisplayName(t.codePage.language())) + "（" +
            htmlEscaped(t.codePage.label()) + "）；检查结果：" + std::to_string(input.errors()) +
            " 个错误，" + std::to_string(input.warnings()) + " 个警告。</p>\n";
    const auto progress = [](std::string_view table, const TranslationProgress& p) {
        return std::string(table) + " 完成 " + std::to_string(p.percent()) + "%（" + p.fraction() +
               "）";
    };
    html += "<p>" + progress("ASCII", progressOf(t.ascii.rows())) + "；" +
            progress("Unicode", progressOf(t.unicode.rows())) + "。</p>\n";
    statusSection(t, html);
    formSection(t, html);
    // Pseudo rows are listed together with untranslated ones.
    constexpr RowStatus untranslated[] = {RowStatus::Untranslated, RowStatus::Pseudo};
    constexpr RowStatus review[] = {RowStatus::NeedsReview};
    rowList(t, "未翻译", untranslated, html);
    rowList(t, "待复查", review, html);
    findingList(t, "译文不一致", input.findings, isInconsistency, html);
    findingList(t, "全角/半角标点", input.findings, isPunctuation, html);
    if (input.glossary) {
        // missed counts the terminology findings, the rows not translated as the glossary says.
        std::size_t missed = 0;
        for (const auto& f : input.findings) missed += isTerminology(f.kind);
        findingList(t, "术语", input.findings, isTerminology, html,
                    "<p>术语表共 " + std::to_string(input.glossary->terms) + " 个术语；" +
                        std::to_string(input.glossary->rowsWithTerms) +
                        " 个已有译文的行含有术语，" + std::to_string(missed) +
                        " 处未按术语表翻译。</p>\n");
    } else {
        html += "<h2>术语</h2>\n<p>没有术语表，未检查术语。</p>\n";
    }
    // Without the deep scan, the fit section explains why it is empty instead of claiming no
    // findings.
    if (input.fitChecked)
        findingList(t, "控件适配", input.findings, isFit, html);
    else
        html += "<h2>控件适配</h2>\n<p>未深度扫描窗体，未检查译文是否适合其控件。</p>\n";
    findingList(t, "文字检查", input.findings, isTextCheck, html);
    unbalancedList(input.unbalanced, html);
    html += "</body>\n</html>\n";
    return html;
}

}  // namespace varnelle
