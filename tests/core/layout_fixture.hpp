#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deep_fixture.hpp"
#include "form_blob_builder.hpp"

namespace varnelle::test {

// Controls at known positions (twips) for the form layout tests.
struct PlacedControl {
    std::string name;
    std::uint8_t type = 4;
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::string caption;  // empty: none
    std::vector<fixture::BlobProperty> more;
    std::vector<fixture::BlobControl> children;
    bool wide = false;
};

// The bounds opcode of the classes the tests place (the rest store it at 0x05).
inline std::uint8_t boundsOpcode(std::uint8_t type) {
    switch (type) {
        case 2:
        case 4:
        case 8:
            return 0x04;
        case 24:
        case 0xFF:
            return 0x03;
        default:
            return 0x05;
    }
}

inline fixture::BlobControl placed(const PlacedControl& c) {
    using namespace fixture;
    BlobControl b{c.name, c.type, {}, {}, {}, c.children};
    if (!c.caption.empty()) b.properties.push_back(prop(0x01, ansiValue(c.caption)));
    b.properties.push_back(
        prop(boundsOpcode(c.type), boundsValue(c.left, c.top, c.width, c.height, c.wide)));
    for (const auto& p : c.more) b.properties.push_back(p);
    return b;
}

// A form with the given client size (twips), scale mode and controls.
inline fixture::FormProgram placedForm(std::vector<fixture::BlobControl> controls,
                                       std::int32_t clientWidth = 4800,
                                       std::int32_t clientHeight = 3600,
                                       std::optional<std::uint8_t> scaleMode = {}) {
    using namespace fixture;
    BlobForm form{.name = "frmPlaced"};
    form.properties = {prop(0x01, ansiValue("Placed")),
                       prop(0x35, clientRectValue(60, 345, clientWidth, clientHeight))};
    if (scaleMode) form.properties.push_back(prop(0x19, scaleValue(*scaleMode)));
    form.controls = std::move(controls);
    FormProgram p;
    p.forms = {form};
    return p;
}

}  // namespace varnelle::test
