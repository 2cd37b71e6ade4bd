/*
 * Tests where a patch run puts forms whose blobs change size. A fixture program is built, its
 * scanned rows are edited, planAddChar plans the edits, and writePatchedCopy writes the result
 * through a StagedFile that is committed only on success. The patched file is then read back with
 * readPeImage, checkPeLayout and readFormData to check placement kinds, section headers, the
 * overlay, the certificate, the checksum and every text. Refused runs must leave no patched file.
 * The tests at the end check the header layout check and the block-balance refusals on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/deep_fixture.hpp"
#include "edit/balance.hpp"
#include "formdata/deep_scan.hpp"
#include "formdata/form_data.hpp"
#include "formdata/pe_image.hpp"
#include "io/file_ops.hpp"
#include "io/staged_file.hpp"
#include "patch/add_char_pass.hpp"
#include "patch/form_placement.hpp"
#include "temp_dir.hpp"

using namespace varnelle;
using namespace varnelle::test;
namespace fs = std::filesystem;

namespace {






// The deep fixture with MDIForm1's caption stretched until its blob ends two bytes short of
// a 4-byte boundary: two bytes of padding follow it, then frmMain's blob.
fixture::FormProgram paddedProgram(fixture::PeLayout layout) {
    // Appends one 'x' at a time to the first property of forms[2] and rebuilds that form's blob,
    // stopping once the blob size mod 4 is 2. Later cases depend on this padding: "&Window!!" fits
    // into it, while the longer menu caption does not.
    auto p = test::deepProgram();
    p.layout = layout;
    auto& caption = p.forms[2].properties[0];
    std::string text = "Workspace";
    while (fixture::formBlob(p.forms[2]).size() % 4 != 2) {
        text += "x";
        caption = test::prop(0x01, fixture::ansiValue(text));
    }
    return p;
}

// Each row's text by "control.property".
std::map<std::string, std::string> textsOf(std::span<const std::uint8_t> image) {
    // Keys are control.property, so if two rows share a pair, only the last row's text is kept, in
    // both the expected and the actual map alike.
    std::map<std::string, std::string> texts;
    const auto rows = deepScan(image).value().ascii;
    for (const auto& r : rows) texts[r.controlName + "." + r.property] = r.original;
    return texts;
}

// Holds one patch run inside a temporary directory. The constructor builds the program, writes it
// as work.exe and scans its rows. The test then edits rows, and run plans and writes patched.exe.
// dir is declared first because members are initialised in declaration order, and working and
// patched are built from its path.
struct Moved {
    test::TempDir dir;
    fs::path working = dir.path() / "work.exe";
    fs::path patched = dir.path() / "patched.exe";
    std::vector<std::uint8_t> before;
    std::vector<AsciiEntry> rows;

    explicit Moved(const fixture::FormProgram& program) {
        before = fixture::buildFormProgram(program).bytes;
        test::writeBytes(working, before);
        rows = deepScan(before).value().ascii;
    }
    // Errors from the plan, the staged file or writePatchedCopy are passed back unchanged. The
    // staged file is committed only when a report came back, so a refused run never creates
    // patched.exe, which the refusal tests check with fs::exists. A failing commit replaces the
    // report with its own error.
    Expected<PatchedCopyReport> run() {
        const auto forms = formdata::readFormData(before).value();
        auto plan = planAddChar(rows, before, &forms);
        if (!plan) return std::unexpected(plan.error());
        auto out = StagedFile::create(patched);
        if (!out) return std::unexpected(out.error());
        auto report = writePatchedCopy(*out, before, *plan, formdata::readPeImage(before).value());
        if (report) {
            if (auto c = out->commit(); !c) return std::unexpected(c.error());
        }
        return report;
    }
};

// Dereferences the result of find_if without checking it, so the report must hold a placement for
// form or the behaviour is undefined.
const FormPlacement& placementOf(const PatchedCopyReport& report, std::string_view form) {
    return *std::find_if(report.placements.begin(), report.placements.end(),
                         [&](const FormPlacement& p) { return p.form == form; });
}

}  // namespace

// A form that grows (or shrinks) goes to the nearest place that holds it; the file reads
// back with the new texts, every other text as before, and headers that hold together.
TEST(FormMove, GrownFormsGoWhereThereIsRoomAndReadBack) {
    using fixture::HeaderRoom;
    // placed maps each checked form to its expected placement kind, and forms not listed there are
    // not checked. fileGrows says whether the file must get longer, which the checks further down
    // tie to there being exactly one extra section.
    struct Case {
        const char* what;
        fixture::PeLayout layout;
        std::function<void(std::vector<AsciiEntry>&)> edit;
        std::map<std::string, PlacementKind> placed;
        bool fileGrows;
        std::vector<std::size_t> blobOrder =
            {};  // the forms' order in the file, when not the usual
    };
    // A much larger growth than the first case's two extra characters, used wherever the padding
    // after the blob must not be enough.
    const auto menuGrows = [](std::vector<AsciiEntry>& rows) {
        grow(rowOf(rows, "mnuWin", "Caption"), "&Window and twenty more");
    };
    const std::vector<Case> cases = {
        {"into the padding after the blob",
         {},
         [](auto& rows) { grow(rowOf(rows, "mnuWin", "Caption"), "&Window!!"); },
         {{"MDIForm1", PlacementKind::Padding}},
         false},
        {"into the slack at the end of its section",
         {.dataSlack = 0x200},
         menuGrows,
         {{"MDIForm1", PlacementKind::SectionSlack}},
         false},
        {"not into the slack of the resources' section",
         {.dataSlack = 0x200, .resourcesInData = true},
         menuGrows,
         {{"MDIForm1", PlacementKind::NewSection}},
         true},
        {"a form grows into the place of the one after it, which moves anyway",
         {.fullSections = true},
         [&](auto& rows) {
             menuGrows(rows);
             grow(rowOf(rows, "frmMain", "Caption"), "Main Window plus 12");
         },
         {{"MDIForm1", PlacementKind::FollowersMoved}, {"frmMain", PlacementKind::NewSection}},
         true},
        {"an unchanged form gives way and takes the place a larger one left",
         {.fullSections = true},
         [&](auto& rows) {
             menuGrows(rows);
             grow(rowOf(rows, "frmMain", "Caption"), "Main Window plus 12");
         },
         {{"MDIForm1", PlacementKind::FollowersMoved},
          {"ucGauge", PlacementKind::FreedPlace},
          {"frmMain", PlacementKind::NewSection}},
         true,
         {2, 1, 0}},
        {"a new section where the bound-import table was",
         {.fullSections = true, .headerRoom = HeaderRoom::BoundImport},
         menuGrows,
         {{"MDIForm1", PlacementKind::NewSection}},
         true},
        {"a new section in a program with a checksum",
         {.fullSections = true, .checksum = true},
         menuGrows,
         {{"MDIForm1", PlacementKind::NewSection}},
         true},
        {"a shrinking form stays in place",
         {.fullSections = true},
         [](auto& rows) { giveUp(rowOf(rows, "MDIForm1", "Caption"), "Work", 5); },
         {{"MDIForm1", PlacementKind::InPlace}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto program = paddedProgram(c.layout);
        // A non-empty blobOrder replaces the fixture's usual order of form blobs in the file. The
        // FreedPlace case needs this so that ucGauge lies where it can give way.
        if (!c.blobOrder.empty()) program.blobOrder = c.blobOrder;
        Moved m(program);
        c.edit(m.rows);
        auto report = m.run();
        ASSERT_TRUE(report) << report.error().describe();
        const auto after = readAll(m.patched);
        // The file grows only when a section is added, and its size must equal the size the report
        // states.
        EXPECT_EQ(after.size() > m.before.size(), c.fileGrows);
        EXPECT_EQ(after.size(), report->size);
        // The layout check runs before any field is used, so a broken header fails here with its
        // description and not later as a confusing mismatch.
        ASSERT_TRUE(formdata::checkPeLayout(after))
            << formdata::checkPeLayout(after).error().describe();

        const auto pe = formdata::readPeImage(after).value();
        const auto old = formdata::readFormData(m.before).value();
        const auto data = formdata::readFormData(after).value();
        EXPECT_TRUE(data.problems.empty());
        ASSERT_EQ(data.forms.size(), old.forms.size());
        for (const auto& [name, kind] : c.placed) {
            SCOPED_TRACE(name);
            const auto& p = placementOf(*report, name);
            // Every kind except NewSection must keep the form in .data, and NewSection must use
            // the moved-forms section. The blob's new offset and address must match the
            // placement's, and its 0x59 field must count the bytes after it.
            EXPECT_EQ(p.kind, kind);
            EXPECT_EQ(p.section, kind == PlacementKind::NewSection ? std::string(kMovedFormsSection)
                                                                   : ".data");
            const auto& was = *std::find_if(old.forms.begin(), old.forms.end(),
                                            [&](auto& f) { return f.name == name; });
            const auto& now = *std::find_if(data.forms.begin(), data.forms.end(),
                                            [&](auto& f) { return f.name == name; });
            EXPECT_EQ(now.blobOffset, p.offset);
            EXPECT_EQ(now.blobVa, p.va);
            EXPECT_EQ(now.declaredSize, now.walkedSize);
            EXPECT_EQ(u32At(after, now.blobOffset + 0x59), now.walkedSize - 0x59);
            // SectionSlack, FreedPlace and NewSection change the blob's offset, while Padding,
            // FollowersMoved and InPlace must keep it.
            const bool moved = kind == PlacementKind::SectionSlack ||
                               kind == PlacementKind::FreedPlace ||
                               kind == PlacementKind::NewSection;
            EXPECT_EQ(now.blobOffset != was.blobOffset, moved);
            // taken is true when some placement now covers the old blob's first byte. In that case
            // the old bytes may have been overwritten, so they are compared with the original file
            // only when nothing was placed over them.
            const bool taken = std::ranges::any_of(report->placements, [&](const auto& q) {
                return q.offset <= was.blobOffset && was.blobOffset < q.offset + q.newSize;
            });
            if (moved && !taken) {
                // The old blob is left as it was; nothing points at it any more.
                EXPECT_TRUE(std::equal(
                    m.before.begin() + static_cast<std::ptrdiff_t>(was.blobOffset),
                    m.before.begin() + static_cast<std::ptrdiff_t>(was.blobOffset + was.walkedSize),
                    after.begin() + static_cast<std::ptrdiff_t>(was.blobOffset)));
            }
            // A shrunk form stays where it is, and every byte between its new end and its old end
            // must be zero.
            if (kind == PlacementKind::InPlace) {
                EXPECT_LT(now.walkedSize, was.walkedSize);
                for (std::size_t i = now.walkedSize; i < was.walkedSize; ++i)
                    EXPECT_EQ(after[now.blobOffset + i], 0) << i;
            }
        }
        // A grown file has exactly three sections, the third being the moved-forms section. Its
        // file offset must be aligned to the file alignment, SizeOfImage must be a multiple of the
        // section alignment, and the bound-import directory must be emptied.
        if (c.fileGrows) {
            ASSERT_EQ(pe.sections.size(), 3u);
            EXPECT_EQ(pe.sections[2].name, kMovedFormsSection);
            EXPECT_EQ(pe.sections[2].rawOffset % pe.fileAlignment, 0u);
            EXPECT_EQ(pe.sizeOfImage % pe.sectionAlignment, 0u);
            EXPECT_EQ(pe.directories.at(formdata::kBoundImportDirectory).size, 0u);
        } else {
            EXPECT_EQ(pe.sections.size(), 2u);
        }
        // With a checksum, the stored value must be nonzero and equal to one recomputed over the
        // whole patched file.
        if (c.layout.checksum) {
            EXPECT_NE(pe.checkSum, 0u);
            EXPECT_EQ(pe.checkSum, fixture::peFileChecksum(after, pe.optionalHeaderOffset));
        }

        // Exactly the edited texts changed.
        auto want = textsOf(m.before);
        // Expected texts start from the original scan. Every flagged row then replaces its entry
        // with its translation. For GiveUp rows, the translation is resized to the original length
        // minus the flag's amount, which truncates it or pads it with NUL bytes. For example,
        // "Work" with a 9-byte original and amount 5 stays 4 bytes.
        for (const auto& r : m.rows) {
            if (r.flag.isNone()) continue;
            std::string text = r.translation;
            if (r.flag.kind() == LengthFlag::Kind::GiveUp)
                text.resize(r.original.size() - r.flag.amount(), '\0');
            want[r.controlName + "." + r.property] = text;
        }
        EXPECT_EQ(textsOf(after), want);
    }
}

// Data after the sections stays last, a signature that cannot match any more goes (and the
// run says so), and a low-alignment program keeps file offsets equal to addresses.
TEST(FormMove, ANewSectionKeepsTheOverlayLastDropsTheSignatureAndKeepsLowAlignment) {
    struct Case {
        const char* what;
        fixture::PeLayout layout;
        bool unsigned_;     // the summary says the signature went
        bool overlayMoved;  // the summary names the moved overlay
    };
    const std::vector<Case> cases = {
        {"a signed program",
         {.fullSections = true, .checksum = true, .certificate = 0x40},
         true,
         false},
        {"an overlay", {.fullSections = true, .overlay = 0x123}, false, true},
        {"a signed program with an overlay",
         {.fullSections = true, .checksum = true, .overlay = 0x100, .certificate = 0x48},
         true,
         true},
        {"low alignment", {.fullSections = true, .lowAlignment = true}, false, false},
        {"low alignment, .data longer in memory than in the file, an overlay",
         {.fullSections = true, .overlay = 0x80, .lowAlignment = true, .dataBss = 0x300},
         false,
         true},
    };
    // Every case grows the menu caption enough that MDIForm1 needs the new section, so the layout
    // is the only thing that varies.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Moved m(paddedProgram(c.layout));
        grow(rowOf(m.rows, "mnuWin", "Caption"), "&Window and twenty more");
        auto report = m.run();
        ASSERT_TRUE(report) << report.error().describe();
        const auto after = readAll(m.patched);
        ASSERT_TRUE(formdata::checkPeLayout(after))
            << formdata::checkPeLayout(after).error().describe();
        EXPECT_TRUE(formdata::readFormData(after).value().problems.empty());
        EXPECT_EQ(placementOf(*report, "MDIForm1").kind, PlacementKind::NewSection);
        const auto pe = formdata::readPeImage(after).value();
        ASSERT_EQ(pe.sections.size(), 3u);
        const auto& added = pe.sections[2];

        // The new section follows .data's file data; the overlay, unchanged, ends the file.
        const auto& data = pe.sections[1];
        // The new section must start at or after the end of .data's file data. The overlay must
        // follow it byte for byte and end the file, so the file size is the end of the new section
        // plus the overlay's length.
        EXPECT_GE(added.rawOffset, data.rawOffset + data.rawSize);
        const std::size_t overlayAt = added.rawOffset + added.rawSize;
        ASSERT_EQ(after.size(), overlayAt + c.layout.overlay);
        for (std::size_t i = 0; i < c.layout.overlay; ++i)
            ASSERT_EQ(after[overlayAt + i], fixture::overlayByte(i)) << i;
        // The summary must contain the overlay phrase, with its byte count, exactly when an
        // overlay was moved. An overlay of 0 never matches because cases without an overlay expect
        // false.
        EXPECT_EQ(report->summary.find("附加数据（" + std::to_string(c.layout.overlay) +
                                       " 字节）") != std::string::npos,
                  c.overlayMoved)
            << report->summary;

        // No certificate directory, no certificate bytes.
        const auto& certificate = pe.directories.at(formdata::kCertificateDirectory);
        // The certificate directory must be zeroed in every case, signed or not. The summary's
        // signature phrase must appear only for programs that carried a certificate.
        EXPECT_EQ(certificate.rva, 0u);
        EXPECT_EQ(certificate.size, 0u);
        EXPECT_EQ(report->summary.find("不再带有签名") != std::string::npos, c.unsigned_)
            << report->summary;

        // With low alignment, each section's file offset must still equal its virtual address,
        // including the added section.
        if (c.layout.lowAlignment) {
            for (const auto& s : pe.sections) EXPECT_EQ(s.rawOffset, s.virtualAddress) << s.name;
        }
        if (c.layout.checksum) {
            EXPECT_EQ(pe.checkSum, fixture::peFileChecksum(after, pe.optionalHeaderOffset));
        }
    }
}

// With low alignment the new section's file offset would have to equal its address, and .data's
// file data reaching past its addresses prevents that. The run must fail with that error text and
// must not leave a patched file.
TEST(FormMove, RefusesANewSectionWhoseFileOffsetCannotEqualItsAddress) {
    // Low alignment, .data's file data reaching past its addresses, no usable slack (the
    // resources lie in .data).
    Moved m(paddedProgram({.dataSlack = 0x400, .resourcesInData = true, .lowAlignment = true}));
    grow(rowOf(m.rows, "mnuWin", "Caption"), "&Window and twenty more");
    const auto report = m.run();
    ASSERT_FALSE(report);
    EXPECT_NE(report.error().text.find("新节的文件位置必须等于它的地址"), std::string::npos)
        << report.error().text;
    EXPECT_FALSE(fs::exists(m.patched));
}

// Growing into the slack widens only the second section's virtual size, and only up to its raw
// size. The first section and SizeOfImage stay as they were, so no header beyond that one section
// needs rewriting.
TEST(FormMove, TheSectionSlackGrowsTheSectionsVirtualSize) {
    Moved m(paddedProgram({.dataSlack = 0x200}));
    grow(rowOf(m.rows, "mnuWin", "Caption"), "&Window and twenty more");
    ASSERT_TRUE(m.run());
    const auto before = formdata::readPeImage(m.before).value();
    const auto after = formdata::readPeImage(readAll(m.patched)).value();
    EXPECT_EQ(after.sections[0].virtualSize, before.sections[0].virtualSize);
    EXPECT_GT(after.sections[1].virtualSize, before.sections[1].virtualSize);
    EXPECT_LE(after.sections[1].virtualSize, after.sections[1].rawSize);
    EXPECT_EQ(after.sizeOfImage, before.sizeOfImage);
}

// With no room left for another section header, the run must fail. Its error text is checked for
// two phrases, the form with its block and the taken header room, and no file must be written.
TEST(FormMove, RefusesAGrowingFormWhenNoSectionHeaderFitsAndWritesNothing) {
    Moved m(paddedProgram({.fullSections = true, .headerRoom = fixture::HeaderRoom::Taken}));
    grow(rowOf(m.rows, "mnuWin", "Caption"), "&Window and twenty more");
    const auto report = m.run();
    ASSERT_FALSE(report);
    EXPECT_NE(report.error().text.find("窗体 MDIForm1（块 3）"), std::string::npos)
        << report.error().text;
    EXPECT_NE(report.error().text.find("放新节头的位置已被占用"), std::string::npos)
        << report.error().text;
    EXPECT_FALSE(fs::exists(m.patched));
}

// Passing false as planAddChar's last argument forbids moving forms, so a growing form whose block
// does not balance is refused at planning time with a message naming its block.
TEST(FormMove, WithoutMovingAGrowingFormMustBalance) {
    Moved m(paddedProgram({}));
    grow(rowOf(m.rows, "mnuWin", "Caption"), "&Window and twenty more");
    const auto forms = formdata::readFormData(m.before).value();
    const auto plan = planAddChar(m.rows, m.before, &forms, false);
    ASSERT_FALSE(plan);
    EXPECT_NE(plan.error().text.find("窗体 MDIForm1（块 3）：加字与减字相差 16 字节"),
              std::string::npos)
        << plan.error().text;
}

// What the run reads back before it replaces anything: headers that do not hold together
// are caught.
TEST(FormMove, TheLayoutCheckCatchesInconsistentHeaders) {
    // Each case damages one field of a good checksummed image and expects checkPeLayout to fail
    // with an error containing the case's phrase.
    const auto good = fixture::buildFormProgram(paddedProgram({.checksum = true})).bytes;
    ASSERT_TRUE(formdata::checkPeLayout(good));
    const auto pe = formdata::readPeImage(good).value();
    const std::size_t table = pe.sectionTableOffset;
    // Writes v little-endian at at, one byte per shift of 8 bits, so the fields below can be
    // damaged in place.
    const auto set32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
        const char* says;
    };
    // Section headers are 40 bytes each under the PE format, so table + 40 is the second header.
    // Offset 12 within it is the VirtualAddress and offset 16 is SizeOfRawData. The checksum case
    // flips one bit inside .data's file data, which leaves the stored checksum stale.
    const std::vector<Case> cases = {
        {"sections out of address order", [&](auto& b) { set32(b, table + 40 + 12, 0x1000); },
         "重叠或顺序颠倒"},
        {"a section's data past the end of the file",
         [&](auto& b) { set32(b, table + 40 + 16, static_cast<std::uint32_t>(b.size())); },
         "超出文件"},
        {"SizeOfImage short of the last section",
         [&](auto& b) { set32(b, pe.optionalHeaderOffset + formdata::kSizeOfImageField, 0x2000); },
         "SizeOfImage"},
        {"a stale checksum", [&](auto& b) { b[pe.sections[1].rawOffset + 0x30] ^= 1; },
         "校验和不符"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages its own copy of the good image, so the damage from one case never
        // leaks into the next.
        auto bytes = good;
        c.spoil(bytes);
        const auto checked = formdata::checkPeLayout(bytes);
        ASSERT_FALSE(checked);
        EXPECT_NE(checked.error().text.find(c.says), std::string::npos) << checked.error().text;
    }
}

// Rows for block 1 (+4, frmA), block 2 (+2, no form) and block 3 (-1, frmC). When forms may move,
// only block 2, which has no form name, must still balance and is refused. When forms may not
// move, the refusals must equal unbalancedBlocks on the same rows.
TEST(FormMove, OnlyPatternBlocksMustBalanceWhenFormsMayMove) {
    const auto row = [](std::uint32_t block, const char* form, const char* flag) {
        AsciiEntry r;
        r.block = block;
        r.form = form;
        r.flag = *LengthFlag::parse(flag);
        return r;
    };
    const std::vector<AsciiEntry> rows = {row(1, "frmA", "+4"), row(2, "", "+2"),
                                          row(3, "frmC", "-1")};
    EXPECT_EQ(refusedUnbalancedBlocks(rows, true), (std::vector<BalanceLine>{{2, 2, 0, ""}}));
    EXPECT_EQ(refusedUnbalancedBlocks(rows, false), unbalancedBlocks(rows));
}
