#include "patch/patch_run.hpp"

#include <filesystem>

#include "edit/balance.hpp"
#include "patch/add_char_pass.hpp"
#include "patch/adjust_font_pass.hpp"
#include "patch/patch_messages.hpp"
#include "patch/write_ascii_pass.hpp"
#include "patch/write_unicode_pass.hpp"
#include "project/file_ops.hpp"

namespace varnelle {

namespace fs = std::filesystem;
using Kind = PatchEvent::Kind;

PatchSnapshot snapshotOf(const ProjectTables& t) {
    const auto ascii = t.ascii.rows();
    const auto unicode = t.unicode.rows();
    const auto font = t.font.rows();
    return {{ascii.begin(), ascii.end()}, {unicode.begin(), unicode.end()}, {font.begin(), font.end()}};
}

namespace {

std::string skippedMessage(const SkippedEntries& skipped) {
    std::string text = "以下字串的译文超过原有长度，没有写入（需要加字的字串请用加字标志）：";
    for (const auto& s : skipped) {
        text += s.table == SkippedEntry::Table::Ascii ? "\nASCII 偏移量 " : "\nUnicode 偏移量 ";
        text += std::to_string(s.offset);
    }
    return text;
}

class Run {
public:
    Run(const ProjectPaths& paths, const PatchSnapshot& snapshot, const PatchEventSink& events)
        : paths_(paths), snap_(snapshot), events_(events) {}

    bool go(const PatchOptions& options) {
        auto checked = checkPatchOptions(options);
        if (!checked) return failed(checked.error());
        if (!checkBalance(snap_.ascii)) return failed(unbalancedMessage(snap_.ascii));
        std::error_code ec;
        if (!fs::is_regular_file(paths_.targetPath(), ec)) return failed(std::string(PatchMessages::kTargetMissingAtStart));
        if (checked->addCharPass) {
            if (auto ok = checkAddCharPreconditions(snap_.ascii, paths_.workingCopy()); !ok) return failed(ok.error());
        }
        // Without a backup a run could not be undone, so a failed backup stops it.
        if (auto b = copyFileAtomic(paths_.workingCopy(), paths_.backupCopy()); !b) return failed(b.error());
        if (!inPlacePasses(*checked)) return false;

        if (checked->addCharPass) {
            emit(Kind::Status, PatchMessages::kStatusAddChar);
            auto r = addCharPass(snap_.ascii, paths_.workingCopy(), paths_.patchedCopy());
            if (!r) return failed(r.error());
            if (r->message) emit(Kind::Message, *r->message);
        } else if (auto c = copyFileAtomic(paths_.workingCopy(), paths_.patchedCopy()); !c) {
            return failed(c.error());
        }
        if (!skipped_.empty()) emit(Kind::Message, skippedMessage(skipped_));
        emit(Kind::Done, PatchMessages::kDone);
        return true;
    }

private:
    bool inPlacePasses(const CheckedPatchOptions& o) {
        if (!o.asciiPass && !o.unicodePass && !o.fontPass) return true;
        auto image = readFileImage(paths_.workingCopy());
        if (!image) return failed(image.error());
        bool changed = false;
        const auto targetThere = [&] {
            std::error_code ec;
            if (fs::is_regular_file(paths_.targetPath(), ec)) return true;
            emit(Kind::Message, PatchMessages::kTargetMissing);
            return false;
        };
        const auto keepSkipped = [&](const SkippedEntries& s) { skipped_.insert(skipped_.end(), s.begin(), s.end()); };
        if (o.asciiPass) {
            emit(Kind::Status, PatchMessages::kStatusAscii);
            if (targetThere()) {
                auto r = writeAsciiPass(image->bytes(), snap_.ascii);
                if (!r) return failed(r.error());
                keepSkipped(*r);
                changed = true;
            }
        }
        if (o.unicodePass) {
            emit(Kind::Status, PatchMessages::kStatusUnicode);
            if (targetThere()) {
                auto r = writeUnicodePass(image->bytes(), snap_.unicode);
                if (!r) return failed(r.error());
                keepSkipped(*r);
                changed = true;
            }
        }
        if (o.fontPass) {
            emit(Kind::Status, PatchMessages::kStatusFonts);
            auto r = adjustFontPass(image->bytes(), snap_.font, {o.charsetByte, o.languageDll, o.fallback});
            if (!r) return failed(r.error());
            if (*r == FontPassOutcome::NoFonts) emit(Kind::Message, PatchMessages::kNoFonts);
            if (*r == FontPassOutcome::NoSignature) emit(Kind::Message, PatchMessages::kNoSignature);
            changed = changed || *r != FontPassOutcome::NoFonts;
        }
        if (!changed) return true;
        if (auto w = writeFileAtomic(paths_.workingCopy(), image->bytes()); !w) return failed(w.error());
        return true;
    }

    void emit(Kind kind, std::string_view text) { events_(PatchEvent{kind, std::string(text)}); }
    bool failed(const Error& e) {
        emit(Kind::Failed, e.describe());
        return false;
    }
    bool failed(const std::string& text) {
        emit(Kind::Failed, text);
        return false;
    }

    const ProjectPaths& paths_;
    const PatchSnapshot& snap_;
    const PatchEventSink& events_;
    SkippedEntries skipped_;
};

}  // namespace

bool runPatch(const ProjectPaths& paths, const PatchSnapshot& snapshot, const PatchOptions& options,
              const PatchEventSink& events) {
    return Run(paths, snapshot, events).go(options);
}

}  // namespace varnelle
