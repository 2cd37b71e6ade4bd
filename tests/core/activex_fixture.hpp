#pragma once

#include <string>
#include <vector>

#include "core/deep_fixture.hpp"

namespace varnelle::test {

inline constexpr const char* kListView6 = "MSComctlLib.ListView";
inline constexpr const char* kListView5 = "ComctlLib.ListView";
inline constexpr const char* kRichText = "RichTextLib.RichTextBox";

// A hosted control: bounds, its own stream, TabIndex.
inline fixture::BlobControl hosted(std::string name, std::string progId,
                                   const std::vector<std::uint8_t>& stream) {
    using namespace fixture;
    return {std::move(name),
            0xFF,
            {},
            std::move(progId),
            {prop(0x03, boundsValue(120, 120, 4000, 2000)), prop(0x2D, activeXValue(stream)),
             prop(0x0F, wordValue(1))},
            {}};
}

// One form: its caption, a label before the hosted control `lv`, a label after it.
inline fixture::FormProgram hostProgram(fixture::BlobControl control) {
    using namespace fixture;
    BlobForm form{.name = "frmMain"};
    form.properties = {prop(0x01, ansiValue("Remote"))};
    form.controls = {
        {"lblTop", 1, {}, {}, {prop(0x01, ansiValue("Files on the server"))}, {}},
        std::move(control),
        {"lblEnd", 1, {}, {}, {prop(0x01, ansiValue("Ready"))}, {}},
    };
    FormProgram p;
    p.forms = {form};
    return p;
}

inline fixture::ListViewStream listView(fixture::ListViewVersion version,
                                        std::vector<std::string> columns,
                                        std::vector<std::uint8_t> font = {}) {
    return {version, std::move(columns), std::move(font), "image"};
}

}  // namespace varnelle::test
