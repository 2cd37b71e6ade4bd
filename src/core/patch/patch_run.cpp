/*
 * Runs one patch of a project. It checks the options, the texts and the files, then stages the
 * backup, the working copy (only when a pass changed it) and the patched copy, syncs them and
 * commits them together. Progress and outcomes reach the caller only as events. Run carries the
 * state that go and inPlacePasses share: the failure flag, the entries skipped for length and the
 * names of moved forms. Each failure emits one Failed event and makes go return false. Nothing is
 * staged before the project lock is held.
 */
#include "patch/patch_run.hpp"

#include <filesystem>
#include <optional>
#include <vector>

#include "formlayout/control_bounds.hpp"
#include "io/file_ops.hpp"
#include "io/staged_file.hpp"
#include "patch/add_char_pass.hpp"
#include "patch/adjust_font_pass.hpp"
#include "patch/control_bounds_pass.hpp"
#include "patch/patch_messages.hpp"
#include "patch/working_copy_check.hpp"
#include "patch/write_ascii_pass.hpp"
#include "patch/write_unicode_pass.hpp"
#include "project/backup_file.hpp"
#include "project/project_lock.hpp"
#include "project/working_copy.hpp"
#include "text/code_page.hpp"

namespace varnelle {

namespace fs = std::filesystem;
using Kind = PatchEvent::Kind;

// Copies each table's rows and the code page into the snapshot, so the run works on values fixed
// when it starts.
PatchSnapshot snapshotOf(const ProjectTables& t) {
    const auto ascii = t.ascii.rows();
    const auto unicode = t.unicode.rows();
    const auto font = t.font.rows();
    const auto controls = t.controls.rows();
    return {{ascii.begin(), ascii.end()},
            {unicode.begin(), unicode.end()},
            {font.begin(), font.end()},
            {controls.begin(), controls.end()},
            t.codePage};
}

namespace {

// Gives the skipped entry's table and offset, one per line, after the lead text. The run sends it
// as Incomplete only after committing, since the other translations were written.
std::string skippedMessage(const SkippedEntries& skipped) {
    std::string text =
        "替换未完成：以下字串的译文超过原有长度，没有写入（需要加字的字串请用加字标志），"
        "其余译文已写入：";
    for (const auto& s : skipped) {
        text += s.table == SkippedEntry::Table::Ascii ? "\nASCII 偏移量 " : "\nUnicode 偏移量 ";
        text += std::to_string(s.offset);
    }
    return text;
}

// Texts a run would write must convert to the code page; a dictionary with bytes that are
// not text of the code page, for one, would otherwise put them into the program.
std::optional<std::string> unwritableTexts(const PatchSnapshot& snap,
                                           const CheckedPatchOptions& o) {
    std::string problems;
    std::size_t count = 0;
    // Every failure is counted, but only the first 20 are listed: with 25 bad texts the message
    // says 25, lists 20 and ends with "……".
    const auto note = [&](std::string_view table, std::uint64_t offset, const Error& e) {
        if (++count <= 20)
            problems +=
                "\n" + std::string(table) + " 偏移量 " + std::to_string(offset) + "：" + e.text;
    };
    for (const auto& r : snap.ascii) {
        // Matches the rows the passes write: a flagged row only when the add-character pass runs,
        // an unflagged one only when the ASCII pass runs and it has a translation.
        const bool written = (!r.flag.isNone() && o.addCharPass) ||
                             (r.flag.isNone() && o.asciiPass && !r.isUntranslated());
        if (!written) continue;
        if (auto u = snap.codePage.toUtf16(r.translation); !u) note("ASCII", r.offset, u.error());
    }
    if (o.unicodePass) {
        for (const auto& r : snap.unicode) {
            if (r.isUntranslated()) continue;
            if (auto u = snap.codePage.toUtf16(r.translation); !u) note("Unicode", r.offset, u.error());
        }
    }
    if (count == 0) return std::nullopt;
    std::string text = "有 " + std::to_string(count) + " 个译文不是有效的 " + snap.codePage.label() +
                       " 文字，无法写入程序；未写入任何文件：" + problems;
    if (count > 20) text += "\n……";
    return text;
}

// With deepOnly, only flagged rows that come from form data count; go reads the program's forms
// only in that case.
bool anyFlagged(std::span<const AsciiEntry> rows, bool deepOnly) {
    for (const auto& r : rows) {
        if (!r.flag.isNone() && (!deepOnly || r.fromFormData())) return true;
    }
    return false;
}

class Run {
  public:
    Run(const Program& target, const ProjectPaths& paths, const PatchSnapshot& snapshot,
        const PatchEventSink& events)
        : target_(target), paths_(paths), snap_(snapshot), events_(events) {}

    bool go(const PatchOptions& options) {
        auto checked = checkPatchOptions(options, snap_.codePage);
        if (!checked) return failed(checked.error());
        // Unbalanced blocks travel with the Failed event, and are refused before any file is
        // opened.
        if (auto unbalanced = refusedUnbalancedBlocks(snap_.ascii, checked->allowMove);
            !unbalanced.empty()) {
            events_(
                PatchEvent{Kind::Failed, unbalancedMessage(unbalanced), std::move(unbalanced), {}});
            return false;
        }
        std::error_code ec;
        if (!fs::is_regular_file(paths_.targetPath(), ec))
            return failed(std::string(PatchMessages::kTargetMissingAtStart));
        if (auto same = target_.checkUnchanged(); !same) return failed(same.error());
        if (checked->addCharPass && !target_.isVbProgram()) {
            return failed("不能进行加字调整：" + notVbProgramMessage(target_));
        }
        if (auto bad = unwritableTexts(snap_, *checked)) return failed(*bad);

        // Held in a local, the lock spans the rest of go, the commit included.
        auto lock = ProjectLock::acquire(paths_);
        if (!lock) return failed(lock.error());
        removeStaleTemporaries(paths_.projectFolder());
        if (auto files = checkProjectFiles(paths_); !files) return failed(files.error());
        auto record = readWorkingCopyRecord(paths_);
        if (!record) return failed(record.error());
        // A missing record passes; a record made from a program with another digest stops the run.
        if (*record && (*record)->target != target_.digest()) {
            return failed(
                "工作副本是从这个程序的另一个版本做的，请重新打开程序并更新工作副本；未写入任何文"
                "件");
        }

        auto working = readFileImage(paths_.workingCopy());
        if (!working) {
            // A missing working copy gets its own message; other read errors are passed on as they
            // are.
            if (working.error().code == Error::Code::NotFound)
                return failed(std::string(PatchMessages::kWorkingCopyMissing));
            return failed(working.error());
        }
        if (auto same = checkWorkingCopyOf(target_, working->bytes(), snap_.ascii, snap_.unicode,
                                           snap_.font);
            !same) {
            // The error is rebuilt so that it names the working copy's path.
            return failed(
                Error{same.error().code, same.error().text, paths_.workingCopy().string()});
        }

        std::optional<AddCharPlan> plan;
        if (checked->addCharPass) {
            const formdata::FormData* forms = nullptr;
            // When the forms cannot be read, forms stays null and the plan is made without them.
            if (anyFlagged(snap_.ascii, true)) {
                auto read = target_.forms();
                if (read) forms = *read;
            }
            auto planned = planAddChar(snap_.ascii, working->bytes(), forms, checked->allowMove);
            if (!planned) return failed(planned.error());
            plan = std::move(*planned);
        }

        // Each file is written once: the backup first (the working copy as it is before
        // this run), then the in-place passes change the working copy in memory, then the
        // patched copy is built and checked in memory. None is flushed before all are
        // written, so that the system writes them out together.
        auto backup = StagedFile::create(paths_.backupCopy());
        if (!backup) return failed(backup.error());
        const BackupRecord backupRecord{paths_.targetFileName().string(), target_.digest(),
                                        digestOf(working->bytes()), localTimeText()};
        // The backup is written from the working bytes before the in-place passes change them, so
        // it holds the copy as it was before this run.
        if (auto w = writeBackup(*backup, backupRecord, working->bytes()); !w)
            return failed(w.error());

        const bool changed = inPlacePasses(*checked, working->bytes());
        // inPlacePasses returns false both when nothing changed and on failure; failed_ tells the
        // two apart.
        if (failed_) return false;
        std::optional<StagedFile> newWorking;
        if (changed) {
            auto staged = StagedFile::create(paths_.workingCopy());
            if (!staged) return failed(staged.error());
            if (auto w = staged->append(working->bytes()); !w) return failed(w.error());
            newWorking.emplace(std::move(*staged));
        }

        if (plan) emit(Kind::Status, PatchMessages::kStatusAddChar);
        auto patched = StagedFile::create(paths_.patchedCopy());
        if (!patched) return failed(cannotCreatePatched(patched.error()));
        std::string placement;
        // With a plan, the patched copy is built from the edited working bytes and the plan;
        // without one it is a plain copy of those bytes.
        if (plan) {
            // Only a VB program gets here, so its headers were read; in-place edits leave
            // them alone: the target's sections are the working copy's.
            auto w = writePatchedCopy(*patched, working->bytes(), *plan, *target_.pe());
            if (!w) return failed(w.error());
            placement = std::move(w->summary);
            // Every form not left in place is remembered; Done and Incomplete events name them.
            for (const FormPlacement& p : w->placements)
                if (p.kind != PlacementKind::InPlace) movedForms_.push_back(p.form);
        } else if (auto w = patched->append(working->bytes()); !w) {
            return failed(cannotCreatePatched(w.error()));
        }

        if (auto s = backup->sync(); !s) return failed(s.error());
        if (newWorking) {
            if (auto s = newWorking->sync(); !s) return failed(s.error());
        }
        if (auto s = patched->sync(); !s) return failed(cannotCreatePatched(s.error()));

        // Every file is complete on the disk; now they replace the old ones, all or none.
        std::vector<StagedFile*> files{&*backup};
        if (newWorking) files.push_back(&*newWorking);
        files.push_back(&*patched);
        // Each file is synced before any is committed, so commitAll replaces only files already
        // complete on disk.
        if (auto c = commitAll(files); !c) return failed(c.error());
        if (!placement.empty()) emit(Kind::Message, placement);
        // Skipped entries end the run as Incomplete and return false even though every file was
        // committed.
        if (!skipped_.empty()) {
            emit(Kind::Incomplete, skippedMessage(skipped_));
            return false;
        }
        emit(Kind::Done, PatchMessages::kDone);
        return true;
    }

  private:
    // Runs the selected in-place passes on the working copy's bytes; true when any wrote.
    bool inPlacePasses(const CheckedPatchOptions& o, std::span<std::uint8_t> image) {
        // A failing pass returns through failed, which gives false; the caller checks failed_ to
        // know it was not "unchanged".
        bool changed = false;
        const auto keepSkipped = [&](const SkippedEntries& s) {
            skipped_.insert(skipped_.end(), s.begin(), s.end());
        };
        if (o.asciiPass) {
            emit(Kind::Status, PatchMessages::kStatusAscii);
            auto r = writeAsciiPass(image, snap_.ascii);
            if (!r) return failed(r.error());
            keepSkipped(*r);
            // Running the pass counts as a change whatever it wrote, so the working copy is staged
            // again.
            changed = true;
        }
        if (o.unicodePass) {
            emit(Kind::Status, PatchMessages::kStatusUnicode);
            auto r = writeUnicodePass(image, snap_.unicode, target_.bytes(), snap_.codePage);
            if (!r) return failed(r.error());
            keepSkipped(*r);
            changed = true;
        }
        if (o.fontPass) {
            emit(Kind::Status, PatchMessages::kStatusFonts);
            std::optional<std::size_t> header;
            // The header offset is passed only when the target has a header; otherwise the pass
            // gets none.
            if (target_.header()) header = target_.header()->offset;
            auto r = adjustFontPass(image, snap_.font,
                                    {o.charsetByte, o.languageDll, o.fallback, header, o.chineseFaceNames, o.language});
            if (!r) return failed(r.error());
            if (*r == FontPassOutcome::NoFonts) emit(Kind::Message, PatchMessages::kNoFonts);
            if (*r == FontPassOutcome::NoSignature)
                emit(Kind::Message, PatchMessages::kNoSignature);
            // Every outcome but NoFonts counts as a change, NoSignature included.
            changed = changed || *r != FontPassOutcome::NoFonts;
        }
        // The controls' bounds, before the add-character pass rebuilds or moves forms from
        // the working copy: the rebuilt blobs carry them.
        if (auto forms = target_.forms()) {
            if (!snap_.controls.empty()) emit(Kind::Status, PatchMessages::kStatusControls);
            const auto fields = formlayout::boundsFields(**forms, target_.bytes());
            auto r = writeControlBoundsPass(image, snap_.controls, target_.bytes(), fields);
            if (!r) return failed(r.error());
            changed = changed || *r;
        } else if (!snap_.controls.empty()) {
            return failed("程序的窗体无法读取，控件的位置和大小无法写入；未写入任何文件");
        }
        return changed;
    }

    void emit(Kind kind, std::string_view text) {
        std::vector<std::string> moved;
        // Only the closing Done and Incomplete events carry the moved form names; all others send
        // an empty list.
        if (kind == Kind::Done || kind == Kind::Incomplete) moved = movedForms_;
        events_(PatchEvent{kind, std::string(text), {}, std::move(moved)});
    }
    bool failed(const Error& e) { return failed(e.describe()); }
    // Sets the flag that go checks after inPlacePasses, and always returns false so callers can
    // return it directly.
    bool failed(const std::string& text) {
        failed_ = true;
        emit(Kind::Failed, text);
        return false;
    }

    const Program& target_;
    const ProjectPaths& paths_;
    const PatchSnapshot& snap_;
    const PatchEventSink& events_;
    SkippedEntries skipped_;
    std::vector<std::string> movedForms_;  // named in the run's end
    bool failed_ = false;
};

}  // namespace

bool runPatch(const Program& target, const ProjectPaths& paths, const PatchSnapshot& snapshot,
              const PatchOptions& options, const PatchEventSink& events) {
    return Run(target, paths, snapshot, events).go(options);
}

}  // namespace varnelle
