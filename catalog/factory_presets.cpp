/*
 * Reads the text of a preset bank into presets and keeps the result for each product. A name line
 * appends a preset holding a full copy of the defaults, and each value line after it overwrites
 * one slot of the newest preset. The first fault ends the reading and empties the bank. A lookup
 * parses a product's text once, under a lock, and then hands out a reference to the same vector.
 */
#include "catalog/factory_presets.h"

#include <array>
#include <cmath>
#include <locale>
#include <memory>
#include <mutex>
#include <sstream>

namespace vesksuite
{

namespace
{
std::string trimmed (const std::string& s)
{
    // The carriage return is in the set because getline splits at the newline only, so text with
    // Windows line endings would otherwise keep one at the end of each line.
    const auto first = s.find_first_not_of (" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of (" \t\r");
    return s.substr (first, last - first + 1);
}

// A number as the files write it, whatever the host's locale says about commas.
bool readNumber (const std::string& text, float& value)
{
    std::istringstream in (text);
    in.imbue (std::locale::classic());
    double parsed = 0.0;
    // Nothing may follow the number: "1,5" reads as 1 and stops at the comma, so the peek refuses
    // it, as it does "3 dB".
    if (! (in >> parsed) || in.peek() != std::char_traits<char>::eof() || ! std::isfinite (parsed))
        return false;
    value = static_cast<float> (parsed);
    return true;
}
} // namespace

PresetBank parsePresetBank (const std::string& text, const ProductDescriptor& descriptor)
{
    PresetBank bank;
    std::vector<float> defaults;
    for (int k = 0; k < descriptor.parameterCount; ++k)
        defaults.push_back (descriptor.parameters[k].defaultValue);

    std::vector<bool> setHere;
    std::istringstream lines (text);
    std::string raw;
    int lineNumber = 0;
    const auto fail = [&bank, &lineNumber] (const std::string& why) {
        bank.presets.clear();
        bank.error = "line " + std::to_string (lineNumber) + ": " + why;
        return bank;
    };

    while (std::getline (lines, raw))
    {
        ++lineNumber;
        const auto line = trimmed (raw);
        if (line.empty() || line[0] == '#')
            continue;

        // Tested before the search for '=', so a name such as "[A = B]" is allowed. A lone "["
        // fails the next test, because its last character is that same bracket.
        if (line.front() == '[')
        {
            if (line.back() != ']')
                return fail ("a preset name needs its closing bracket");
            const auto name = trimmed (line.substr (1, line.size() - 2));
            if (name.empty())
                return fail ("a preset needs a name");
            for (const auto& p : bank.presets)
                if (p.name == name)
                    return fail ("the name \"" + name + "\" is taken");
            bank.presets.push_back ({ name, defaults });
            setHere.assign (defaults.size(), false);
            continue;
        }

        const auto equals = line.find ('=');
        if (equals == std::string::npos)
            return fail ("expected \"id = value\" or \"[Name]\"");
        // This has to come before the writes below: until the first name line, setHere is empty
        // and there is no last preset to write to.
        if (bank.presets.empty())
            return fail ("a value before the first preset's name");
        const auto id = trimmed (line.substr (0, equals));
        int index = -1;
        for (int k = 0; k < descriptor.parameterCount && index < 0; ++k)
            if (id == descriptor.parameters[k].id)
                index = k;
        if (index < 0)
            return fail ("no parameter \"" + id + "\"");
        float value = 0.0f;
        if (! readNumber (trimmed (line.substr (equals + 1)), value))
            return fail ("the value of \"" + id + "\" is not a number");
        const auto& spec = descriptor.parameters[index];
        if (value < spec.minimum || value > spec.maximum)
            return fail ("the value of \"" + id + "\" is outside its range");
        if (setHere[(std::size_t) index])
            return fail ("\"" + id + "\" is set twice");
        setHere[(std::size_t) index] = true;
        bank.presets.back().values[(std::size_t) index] = value;
    }
    return bank;
}

const std::vector<FactoryPreset>& factoryPresets (int productId)
{
    // Read once per product, on first use, and kept for the life of the module.
    static std::array<std::unique_ptr<std::vector<FactoryPreset>>, 63> banks;
    static std::mutex reading;
    static const std::vector<FactoryPreset> none;
    if (productId < 0 || productId >= static_cast<int> (banks.size()))
        return none;
    const std::lock_guard<std::mutex> lock (reading);
    // A null slot means not read yet. A bank without presets still gets a vector, so it is not
    // parsed again. The returned reference outlives the lock because a filled slot is not
    // replaced.
    auto& bank = banks[(std::size_t) productId];
    if (bank == nullptr)
        bank = std::make_unique<std::vector<FactoryPreset>> (
            parsePresetBank (factoryPresetText (productId), describeProduct (productId)).presets);
    return *bank;
}

} // namespace vesksuite
