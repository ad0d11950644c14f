// The methods on the card by file and name, with each file's text, kept current by every save and removal, so
// that nothing that lists or loads a method reads the card under the model's lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Mutex.h"

// File name <-> method name of every method file on the card, in listing order (by file number), with the file's
// text, so the panel's lists, the PCs' lists, the lookups by name and a load by position made under mainMutex never
// list the folder or read a method file: the card is read once at start-up (RescanMethodIndex, before the threads
// run) and whoever writes or removes a method file tells the index where the write lands, with what it wrote. The
// texts cost what the files themselves hold: a few KB each, a few dozen files. Every call takes the index's own
// short lock (ranked after mainMutex and busMutex), so a writer thread may call it with mainMutex free.
class MethodIndex {
public:
    struct Entry {
        std::string file;  // the file name in the methods folder
        std::string name;  // the method's name in it; empty when it has none or cannot be read
        std::string text;  // what the file holds; empty when it cannot be read
    };

    MethodIndex() = default;
    MethodIndex(const MethodIndex&) = delete;
    MethodIndex& operator=(const MethodIndex&) = delete;

    // Takes a new set of entries whole (what a rescan of the card read); they are put in listing order.
    void Replace(std::vector<Entry> entries);
    // A method file was written (saved, cleaned) holding the method `name`: `text` is what was written. True
    // when what the lists show changed with it (a new file, or another name in it).
    bool Changed(const std::string& file, const std::string& name, std::string text);
    // A method file is gone.
    void Removed(const std::string& file);
    // Every method file is gone.
    void Clear();

    // Moves on at every change of what the index lists (never to a value another index had), so a list is
    // built again only when it changed.
    uint64_t Generation() const;
    size_t Count() const;
    // The file at `position` in listing order; empty when there is none.
    std::string FileAt(size_t position) const;
    // What a list shows at `position`: the method's name, its file name when it has none; empty when there is
    // no such position.
    std::string ListedName(size_t position) const;
    // Every listed name in order, with the generation they belong to.
    std::vector<std::string> ListedNames(uint64_t* generation = nullptr) const;
    // The file at `position` and what it holds, taken together; false (both empty) when there is no such
    // position.
    bool At(size_t position, std::string& file, std::string& text) const;
    // The file holding the method `name` (the last in listing order when several do); empty when none.
    std::string FileOfName(const std::string& name) const;
    // The method name in `file`; empty when the index has no such file or the file no name.
    std::string NameOfFile(const std::string& file) const;
    // What `file` holds, as the index keeps it; false (`text` empty) when the index has no such file.
    bool TextOfFile(const std::string& file, std::string& text) const;
    bool HasFile(const std::string& file) const;

private:
    static std::string Shown(const Entry& entry) { return entry.name.empty() ? entry.file : entry.name; }
    // With the lock held: the position of `file`, or where it would stand.
    size_t Find(const std::string& file, bool& found) const;

    mutable platform::Mutex mutex_{platform::Mutex::Rank::Other, "methodIndex"};
    std::vector<Entry> entries_;
    uint64_t generation_ = 0;
};
