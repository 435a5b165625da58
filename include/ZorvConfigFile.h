/**
 * @file ZorvConfigFile.h
 * @brief Line-oriented configuration files of key, separator and value lines grouped in sections.
 */
#ifndef ZORV_CONFIGFILE_H
#define ZORV_CONFIGFILE_H

#include "ZorvPrerequisites.h"

#include <map>

#include "ZorvIteratorWrappers.h"
#include "ZorvStringUtil.h"

namespace Zorv {

/**
 * @brief A configuration file: sections of key/value settings.
 *
 * Syntax, line by line after trimming blanks, tabs and carriage returns:
 * - empty lines and lines starting with "#" or "@" are comments;
 * - "[name]" opens (or re-opens) the section "name"; "[]" re-opens the unnamed section;
 * - any other line is split at its first run of separator characters into key and value; a line
 *   without a separator is ignored.
 *
 * Repeated keys keep every value, in file order.
 */
class ZORV_EXPORT ConfigFile {
public:
    /// The settings of one section: key to value, equal keys in file order.
    typedef std::multimap<String, String> SettingsMultiMap;
    typedef MapIterator<SettingsMultiMap> SettingsIterator;
    /// Section name to its settings, owned by the file.
    typedef std::map<String, SettingsMultiMap*> SettingsBySection;
    typedef MapIterator<SettingsBySection> SectionIterator;

    ConfigFile();
    virtual ~ConfigFile();
    ConfigFile(const ConfigFile&) = delete;
    ConfigFile& operator=(const ConfigFile&) = delete;

    /**
     * @brief Replaces the contents with those of a file read from the file system.
     * @param separators the characters that may separate a key from its value
     * @param trimWhitespace whether keys and values lose surrounding blanks, tabs and carriage returns
     * @throws FileNotFoundException when the file cannot be opened for reading
     */
    void load(const String& filename, const String& separators = "\t:=", bool trimWhitespace = true);
    /**
     * @brief Replaces the contents with those of a file found in a resource group
     * (through `ResourceGroupManager::openResource`).
     * @throws FileNotFoundException when no group has the file
     */
    void load(const String& filename, const String& resourceGroup, const String& separators, bool trimWhitespace);
    /// Replaces the contents with the lines of a stream, read with its trimming line reader.
    void load(const DataStreamPtr& stream, const String& separators = "\t:=", bool trimWhitespace = true);

    /// The first value of `key` in `section`, or `defaultValue` when either is missing.
    String getSetting(const String& key, const String& section = StringUtil::BLANK,
                      const String& defaultValue = StringUtil::BLANK) const;
    /// Every value of `key` in `section`, in file order; empty when there is none.
    StringVector getMultiSetting(const String& key, const String& section = StringUtil::BLANK) const;

    /// Walks the sections in name order; `peekNextKey` is the name, `getNext` the settings.
    SectionIterator getSectionIterator();
    /**
     * @brief Walks the settings of one section in key order.
     * @throws ItemIdentityException when the section does not exist
     */
    SettingsIterator getSettingsIterator(const String& section = StringUtil::BLANK);

    /// Removes every section, including the unnamed one.
    void clear();

    /// A supplier of lines, already stripped of their terminator and of surrounding white space.
    class LineSource {
    public:
        virtual ~LineSource() {}
        /// Stores the next line in `line`; returns false when there are no more lines.
        virtual bool nextLine(String& line) = 0;
    };

protected:
    /// Replaces the contents with the lines of `source`; shared by every way of loading.
    void parse(LineSource& source, const String& separators, bool trimWhitespace);

    SettingsBySection mSettings;
};

} // namespace Zorv

#endif
