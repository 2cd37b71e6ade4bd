/*
 * Implements the "patch" subcommand. CLI11 fills a shared PatchCommandOptions, and the callback
 * hands it to runPatchCommand. That run opens and scans the target, translating first from at most
 * one dictionary source. It then applies, in this order, a hand-edits file, automatic balancing
 * and control fitting, saving the project after each step that changed something. Last, it turns
 * the negated flags into PatchOptions, runs the patch with its events streamed to the terminal,
 * and prints the patched copy's path. Every failure ends the command with exit status 1 through
 * CLI::RuntimeError.
 */
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <optional>

#include "cli_session.hpp"
#include "commands.hpp"
#include "dict/pseudo_translation.hpp"
#include "dictionary_session.hpp"
#include "edit/auto_balance.hpp"
#include "edit/edits_file.hpp"
#include "formlayout/control_fit.hpp"
#include "formlayout/text_extent.hpp"
#include "io/file_ops.hpp"
#include "patch/patch_run.hpp"
#include "text/code_page.hpp"
#include "text/target_language.hpp"

namespace varnelle::cli {

namespace {

// The values CLI11 binds for "patch". The no* flags are stored as given and negated when
// PatchOptions is built, so their default false means the pass runs.
struct PatchCommandOptions {
    PathArgument target;
    bool basic = false;
    bool project = false;
    PathArgument dict;
    PathArgument edits;
    bool noAscii = false, noUnicode = false, noNormal = false, noFonts = false, noAddChar = false;
    std::string charset;  // empty: the project language's font character set
    std::string languageDll;  // empty: the one of the program's runtime
    bool noFallback = false;
    bool keepFaceNames = false;
    bool noMove = false;
    bool autoBalance = false;
    // deep starts true and is bound by addScanModeFlags; renew is bound by addProjectFlags.
    bool deep = true;
    bool renew = false;
    bool fitControls = false;
    // Read only with --fit-controls, where parseLargestForm turns the text into a width and height
    // in pixels.
    std::string largestForm = "1024x738";
};

// Prints the message, then throws so CLI11 ends the program with `code` as its exit status.
// Because it never returns, callers use it as a one-line guard.
[[noreturn]] void stop(const std::string& text, int code = 1) {
    printError(text);
    throw CLI::RuntimeError(code);
}

void runPatchCommand(const PatchCommandOptions& o) {
    // The flags are checked as --project, then --basic, then --dict, although CLI11 already lets
    // only one of them through. With none given, `source` stays empty.
    std::optional<DictionarySource> source;
    if (o.project) {
        source = DictionarySource{DictionaryChoice::Project, {}, false};
    } else if (o.basic) {
        // The basic dictionary of the project's language, found once the language is known.
        source = DictionarySource{DictionaryChoice::Basic, {}, false};
    } else if (!o.dict.empty()) {
        // A file named with --dict goes in with the Basic choice, carrying its own path instead of
        // the language's basic dictionary.
        source = DictionarySource{DictionaryChoice::Basic, o.dict, true};
    }
    // The edits file is read before the target is opened: one that cannot be read changes
    // nothing.
    std::optional<std::string> edits;
    if (!o.edits.empty()) {
        auto text = readInputFile(o.edits);
        // Exits before the target is opened, so a bad edits path leaves the project untouched.
        if (!text) stop("无法读取修改文件 " + text.error().describe());
        edits = std::move(*text);
    }
    // The dictionary first, then the hand edits: an edit overrides what the dictionary gave.
    auto project =
        openScanAndTranslate(o.target, source, OpenOptions{.deep = o.deep, .renew = o.renew});

    // The program as the project opened it; layouts, control bounds and fitting all read its
    // bytes.
    const Program& program = project.program();
    // The forms are read once for both edits and fitting. A failure here is not fatal yet: it only
    // stops the steps that need forms.
    const auto forms = program.forms();
    if (edits) {
        // Control lines name controls of the forms as the program stores them.
        std::vector<formlayout::FormLayout> layouts;
        // When the forms cannot be read, `layouts` stays empty and any control line fails through
        // setBound instead.
        if (forms) {
            for (const auto& form : (*forms)->forms)
                layouts.push_back(formlayout::layoutOf(form, program.bytes()));
        }
        // Called by applyEditsFile for each control line. Returning the forms error here means an
        // edits file without control lines still applies when the forms cannot be read.
        const auto setBound = [&](ControlEditTable& t, const ControlBoundsRequest& r) {
            if (!forms) return Expected<void>(std::unexpected(forms.error()));
            return formlayout::setControlBound(t, layouts, r);
        };
        // On success, the count of edits applied. On failure, the message names the edits file and
        // the line's error, and the command exits before any patch is written.
        auto applied = applyEditsFile(project.tables(), *edits, setBound);
        if (!applied) stop(o.edits.text() + ": " + applied.error().text + "；未进行替换");
        std::cout << "已应用 " << *applied << " 处修改\n";
        // Saved right away, so the edits are kept in the project even if a later step or the patch
        // run stops.
        saveProject(project);
    }
    if (o.autoBalance) {
        // The plan is built from the ASCII rows only. Its text is printed whenever there is any,
        // but the table is changed and saved only when the plan holds steps.
        const auto plan = planAutoBalance(project.tables().ascii.rows());
        if (const std::string text = plan.text(project.tables().ascii.rows()); !text.empty())
            std::cout << "自动配平：\n" << text << '\n';
        if (!plan.empty()) {
            applyAutoBalance(project.tables().ascii, plan);
            saveProject(project);
        }
    }
    if (o.fitControls) {
        // Fitting cannot work without the stored forms, so here their failure ends the command.
        if (!forms) stop("无法读取程序的窗体，不能让控件适应文字：" + forms.error().describe());
        // One font-extent model serves both for measuring the texts (reports) and for fitting, so
        // both judge widths alike.
        const formlayout::SystemFontExtents model;
        const auto reports =
            formlayout::formReports(**forms, program.bytes(), project.tables(), model);
        const auto largest = formlayout::parseLargestForm(o.largestForm);
        // For example "1024x738" gives 1024 by 738 pixels. Any text parseLargestForm rejects ends
        // the command before any bound is changed.
        if (!largest) stop("--max-form-size 要写成 宽x高 像素，例如 1024x738：" + o.largestForm);
        // A copy of the control table taken before fitting. The project is saved only when fitting
        // changed its rows.
        const auto before = project.tables().controls;
        const auto fitted = formlayout::fitControls(reports, **forms, program.bytes(),
                                                    project.tables(), model, {}, *largest);
        for (const auto& line : formlayout::describeFit(fitted)) std::cout << line << '\n';
        if (!std::ranges::equal(project.tables().controls.rows(), before.rows()))
            saveProject(project);
    }
    // Only a warning: those control edits stay and are written by this run. The message names the
    // pseudo command that drops them.
    if (const std::size_t leftover = leftoverStandInFitEdits(project.tables())) {
        std::cerr << "varnelle-cli: 注意：" << leftover
                  << " 处控件的位置或大小是为已去除的伪翻译适应文字时改的，本次仍会写入；"
                     "用 pseudo --remove --drop-fit-edits 去掉它们\n";
    }
    PatchOptions options;
    options.ascii = !o.noAscii;
    options.unicode = !o.noUnicode;
    options.normal = !o.noNormal;
    options.fonts = !o.noFonts;
    options.addChar = !o.noAddChar;
    // An empty --charset takes the project language's default character set, written as its
    // decimal number.
    options.charset = o.charset.empty() ? std::to_string(project.defaultCharset()) : o.charset;
    options.languageDll =
        o.languageDll.empty() ? std::string(project.defaultLanguageDll()) : o.languageDll;
    options.fallback = !o.noFallback;
    // Chinese face names are given unless --keep-face-names is set.
    options.chineseFaceNames = !o.keepFaceNames;
    options.allowMove = !o.noMove;

    // runPatch gets a snapshot of the tables. The callback prints Status, Message and Done events
    // to stdout, and Failed and Incomplete ones through printError. It flushes after every event
    // so progress shows as it happens.
    const bool done = runPatch(project.program(), project.paths(), snapshotOf(project.tables()), options,
                               [](const PatchEvent& e) {
                                   switch (e.kind) {
                                       case PatchEvent::Kind::Status:
                                           std::cout << e.text << '\n';
                                           break;
                                       case PatchEvent::Kind::Message:
                                           std::cout << e.text << '\n';
                                           break;
                                       case PatchEvent::Kind::Done:
                                           std::cout << e.text << '\n';
                                           break;
                                       case PatchEvent::Kind::Failed:
                                       case PatchEvent::Kind::Incomplete:
                                           printError(e.text);
                                           break;
                                   }
                                   std::cout.flush();
                               });
    // The callback has already reported why, so only the exit status 1 is left to give.
    if (!done) throw CLI::RuntimeError(1);
    // On success the last line of output is the patched copy's path.
    std::cout << project.paths().patchedCopy().string() << '\n';
}

}  // namespace

// The options live in a shared_ptr that the callback lambda captures, so they outlive this
// function until CLI11 runs the command.
void addPatchCommand(CLI::App& app) {
    auto o = std::make_shared<PatchCommandOptions>();
    auto* cmd = app.add_subcommand(
        "patch", "Open and scan a target, apply edits, and write the patched program");
    cmd->add_option("TARGET", o->target, "The VB5/6 program (EXE, DLL or OCX)")->required();
    auto* basic = cmd->add_flag("--basic", o->basic, "Translate from the basic dictionary first");
    auto* proj = cmd->add_flag("--project", o->project,
                               "Translate from the project's own dictionaries first");
    auto* dict = cmd->add_option("--dict", o->dict, "Translate from this dictionary file first");
    // Together with the next line, this makes --basic, --project and --dict mutually exclusive.
    basic->excludes(proj, dict);
    proj->excludes(dict);
    cmd->add_option("--edits", o->edits,
                    "Hand edits: TSV with header (table, Offset, cells to set), UTF-8; "
                    "rows 'control <form>/<control>[(<index>)] <Left|Top|Width|Height> <value>' "
                    "move or resize controls");
    cmd->add_flag("--fit-controls", o->fitControls,
                  "Before the run, widen every control whose translation does not fit (to the "
                  "right, to the left when right-aligned), moving its neighbours aside, widening its "
                  "containers and the form, or putting it into a new row below; lists every text "
                  "still cut and every overlap left; the new bounds are saved in the project");
    cmd->add_option("--max-form-size", o->largestForm,
                    "The largest window --fit-controls may make a form, in pixels (default "
                    "1024x738: a 1024x768 screen less its taskbar)");
    cmd->add_flag("--no-ascii", o->noAscii, "Skip the ASCII string pass");
    cmd->add_flag("--no-unicode", o->noUnicode, "Skip the Unicode string pass");
    // A flag of its own: it clears `normal`, while --no-ascii and --no-unicode each clear one
    // pass.
    cmd->add_flag("--no-normal", o->noNormal, "Skip both in-place string passes");
    cmd->add_flag("--no-fonts", o->noFonts, "Skip the font pass");
    cmd->add_flag("--no-addchar", o->noAddChar,
                  "Skip the add-character pass (PatchedCopy is a plain copy)");
    cmd->add_option("--charset", o->charset,
                    "Character set number written into every font (default: the project "
                    "language's, 134 for Simplified Chinese)");
    cmd->add_option("--lang-dll", o->languageDll,
                    "Language DLL name for the program header (at most 13 bytes; default: the "
                    "project language's for the program's runtime, e.g. VB6CHS.DLL)");
    cmd->add_flag("--no-fallback", o->noFallback,
                  "Leave the header's backup language DLL field alone");
    cmd->add_flag("--keep-face-names", o->keepFaceNames,
                  "Keep Western font faces (MS Sans Serif, Tahoma, ...) instead of giving them 宋体 where "
                  "the name has room");
    cmd->add_flag(
        "--no-move", o->noMove,
        "Deep-scan forms keep their place: their growth must be balanced within each form");
    cmd->add_flag("--auto-balance", o->autoBalance,
                  "Before the run, balance each block (form) whose translations grew by giving up "
                  "bytes of its shortened rows, the largest spare first; the give-ups are saved "
                  "in the project");
    addScanModeFlags(*cmd, o->deep);
    addProjectFlags(*cmd, o->renew);
    // Runs only when "patch" is the subcommand parsed, after CLI11 has checked the exclusions and
    // the required TARGET.
    cmd->callback([o] { runPatchCommand(*o); });
}

}  // namespace varnelle::cli
