/*
 * Reads sectioned key and value text into a map of sections, each holding a multimap of its
 * settings, and answers lookups on it. The load overloads end in one parser that pulls lines
 * through a small line source interface, so disk files and data streams are treated alike. A parse
 * replaces what was loaded before. The section maps are owned through raw pointers and deleted on
 * clearing, so iterators handed out earlier must not be used after a new load.
 */
#include "ZorvConfigFile.h"

#include <filesystem>
#include <fstream>

#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvResourceGroupManager.h"

namespace Zorv {

namespace {

/// Lines of a file on disk, cleaned the way a data stream's trimmed line reader cleans them.
class FileLineSource : public ConfigFile::LineSource {
public:
    explicit FileLineSource(std::istream& in) : mIn(in) {}
    bool nextLine(String& line) override {
        if (!std::getline(mIn, line)) return false;
        StringUtil::trim(line);
        return true;
    }

private:
    std::istream& mIn;
};

/// Lines of a data stream, through its own trimming line reader.
class StreamLineSource : public ConfigFile::LineSource {
public:
    explicit StreamLineSource(DataStream& stream) : mStream(stream) {}
    bool nextLine(String& line) override {
        // The end is tested before reading, because an empty string from getLine may just as well
        // be a blank line in the middle.
        if (mStream.eof()) return false;
        line = mStream.getLine(true);
        return true;
    }

private:
    DataStream& mStream;
};

} // namespace

ConfigFile::ConfigFile() {}

ConfigFile::~ConfigFile() { clear(); }

void ConfigFile::clear() {
    for (SettingsBySection::value_type& section : mSettings) delete section.second;
    mSettings.clear();
}

// A file that cannot be opened throws before parse clears anything, so the settings of an earlier
// load survive.
void ConfigFile::load(const String& filename, const String& separators, bool trimWhitespace) {
    std::error_code ec;
    std::ifstream in;
    // A folder opens without error on Linux and then reads nothing: treat it as missing too.
    if (!std::filesystem::is_directory(filename, ec)) in.open(filename, std::ios::in | std::ios::binary);
    if (!in.is_open())
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "'" + filename + "' file not found!", "ConfigFile::load");
    FileLineSource source(in);
    parse(source, separators, trimWhitespace);
}

void ConfigFile::load(const String& filename, const String& resourceGroup, const String& separators,
                      bool trimWhitespace) {
    DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(filename, resourceGroup);
    // An archive that lists the file but cannot open it gives a null stream.
    if (!stream)
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "'" + filename + "' file not found!", "ConfigFile::load");
    load(stream, separators, trimWhitespace);
}

void ConfigFile::load(const DataStreamPtr& stream, const String& separators, bool trimWhitespace) {
    StreamLineSource source(*stream);
    parse(source, separators, trimWhitespace);
}

void ConfigFile::parse(LineSource& source, const String& separators, bool trimWhitespace) {
    clear();
    // Settings that come before the first section header go into this section, which exists after
    // a parse even if nothing is put in it.
    SettingsMultiMap* current = new SettingsMultiMap;
    mSettings[StringUtil::BLANK] = current;

    String line;
    while (source.nextLine(line)) {
        // The line sources trim first, so an indented comment mark is still found at position 0.
        if (line.empty() || line[0] == '#' || line[0] == '@') continue;

        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const String name = line.substr(1, line.size() - 2);
            // A section name that appears again continues the existing section instead of
            // replacing it.
            SettingsBySection::iterator it = mSettings.find(name);
            if (it == mSettings.end()) it = mSettings.emplace(name, new SettingsMultiMap).first;
            current = it->second;
            continue;
        }

        // The separators are a set of characters, and whichever comes first ends the key. A line
        // without one is dropped silently.
        const size_t separator = line.find_first_of(separators);
        if (separator == String::npos) continue;
        String key = line.substr(0, separator);
        // A run of separators counts as one: with "=", the line "key==value" has its separator at
        // 3 and its value from 5. Later ones stay in the value, so "a=b=c" gives "b=c", while
        // "key=" stores an empty value.
        const size_t valueStart = line.find_first_not_of(separators, separator);
        String value = valueStart == String::npos ? String() : line.substr(valueStart);
        if (trimWhitespace) {
            StringUtil::trim(key);
            StringUtil::trim(value);
        }
        // multimap::insert places an equal key after the existing ones, which keeps file order.
        current->insert(SettingsMultiMap::value_type(key, value));
    }
}

// lower_bound, not find: find may land on any of several equal keys.
String ConfigFile::getSetting(const String& key, const String& section, const String& defaultValue) const {
    SettingsBySection::const_iterator seci = mSettings.find(section);
    if (seci == mSettings.end()) return defaultValue;
    // For an absent key, lower_bound gives the next greater one or the end, hence both tests. With
    // duplicates, the first in the file wins.
    SettingsMultiMap::const_iterator i = seci->second->lower_bound(key);
    return i == seci->second->end() || i->first != key ? defaultValue : i->second;
}

StringVector ConfigFile::getMultiSetting(const String& key, const String& section) const {
    StringVector ret;
    SettingsBySection::const_iterator seci = mSettings.find(section);
    if (seci == mSettings.end()) return ret;
    SettingsMultiMap::const_iterator i = seci->second->lower_bound(key);
    // Equal keys lie side by side in file order, so the loop can stop at the first different key.
    // An unknown section or key gives an empty result.
    for (; i != seci->second->end() && i->first == key; ++i) ret.push_back(i->second);
    return ret;
}

ConfigFile::SectionIterator ConfigFile::getSectionIterator() { return SectionIterator(mSettings.begin(), mSettings.end()); }

// Unlike the two lookups above, an unknown section throws here, since there is no map to iterate
// over.
ConfigFile::SettingsIterator ConfigFile::getSettingsIterator(const String& section) {
    SettingsBySection::iterator seci = mSettings.find(section);
    if (seci == mSettings.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find section " + section,
                    "ConfigFile::getSettingsIterator");
    return SettingsIterator(seci->second->begin(), seci->second->end());
}

} // namespace Zorv
