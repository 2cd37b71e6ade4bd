#pragma once

namespace varnelle {

// The tables a dictionary command works on: the scope boxes "ASCII字串" (`CheckBox1`)
// and "Unicode字串" (`CheckBox2`). Translation may uncheck them for good when the
// project's dictionary is missing, so the caller keeps this state between commands.
struct DictionaryScope {
    bool ascii = true;    // CheckBox1
    bool unicode = true;  // CheckBox2
    // Also translate the Unicode rows left undecided by the scan (a single word the code
    // neither shows nor compares); off, they stay as they are.
    bool undecided = false;
};

// Which dictionaries translation reads: "基本" (`RadioButton5`) the basic dictionary
// for both tables, "专用" (`RadioButton6`) the project's own two dictionaries.
enum class DictionaryChoice { Basic, Project };

}  // namespace varnelle
