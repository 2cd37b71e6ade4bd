#include "program/program.hpp"

#include <gtest/gtest.h>

#include "patch/patch_options.hpp"
#include "target_builder.hpp"

using namespace varnelle;

TEST(Program, TheRuntimeImportNamesTheLanguageDll) {
    struct Case {
        const char* import;
        VbRuntime runtime;
        const char* languageDll;
    };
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
