/*
 * Tests how a program read from bytes reports its VB runtime and its forms. The first test builds
 * minimal images with TargetBuilder, a VB header plus one import name between padding, and checks
 * which runtime and default language DLL follow from it. The second has several threads ask one
 * shared Program for its forms at once and requires them all to get the same object with the full
 * form count. It then checks that a file without a VB header gives its not-VB reason as the forms
 * error.
 */
#include "program/program.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "core/deep_fixture.hpp"
#include "form_blob_builder.hpp"
#include "patch/patch_options.hpp"
#include "target_builder.hpp"

using namespace varnelle;

TEST(Program, TheRuntimeImportNamesTheLanguageDll) {
    struct Case {
        const char* import;
        VbRuntime runtime;
        const char* languageDll;
    };
    // Import names match regardless of case, and an image with a VB header but no known runtime
    // import is still a VB program whose runtime is Unknown, falling back to the VB6 language DLL.
    for (const Case c : {Case{"MSVBVM60.DLL", VbRuntime::Vb6, "VB6CHS.DLL"},
                         Case{"msvbvm50.dll", VbRuntime::Vb5, "VB5CHS.DLL"},
                         Case{"KERNEL32.DLL", VbRuntime::Unknown, "VB6CHS.DLL"}}) {
        SCOPED_TRACE(c.import);
        fixture::TargetBuilder b;
        b.vbHeader();
        b.quiet(16);
        b.ascii(c.import);
        b.quiet(16);
        const auto program = programFromBytes("A.exe", b.bytes());
        EXPECT_TRUE(program.isVbProgram());
        EXPECT_EQ(program.runtime(), c.runtime);
        EXPECT_EQ(defaultLanguageDll(program.runtime()), c.languageDll);
    }
}

// The scan and the patch threads share one program: its forms are there for every reader,
// the same ones, from the moment the program is read.
TEST(Program, ThreadsReadingTheFormsAtOnceSeeTheSameForms) {
    const auto built = fixture::buildFormProgram(test::deepProgram()).bytes;
    const std::size_t count = formdata::readFormData(built).value().forms.size();
    ASSERT_GT(count, 1u);
    for (int round = 0; round < 20; ++round) {
        // A fresh Program each round gives twenty separate chances for the eight readers to
        // disagree.
        const auto program = std::make_shared<const Program>(programFromBytes("A.exe", built));
        std::vector<const formdata::FormData*> seen(8, nullptr);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < seen.size(); ++t) {
            threads.emplace_back([&, t] {
                auto forms = program->forms();
                if (forms) seen[t] = *forms;
            });
        }
        for (auto& t : threads) t.join();
        for (const auto* forms : seen) {
            ASSERT_NE(forms, nullptr);
            // This compares pointers: every thread must see one and the same object, not equal
            // copies.
            EXPECT_EQ(forms, seen.front());
            EXPECT_EQ(forms->forms.size(), count);
        }
    }
    // A file without a VB header has no forms, and says why.
    fixture::TargetBuilder b;
    b.quiet(64);
    const auto none = programFromBytes("B.exe", b.bytes());
    ASSERT_FALSE(none.forms());
    EXPECT_EQ(none.forms().error().text, none.notVbReason());
}
