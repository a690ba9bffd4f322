// The BMP corpus: its files by folder and their reference renderings.
#pragma once

#include "corpusfolder.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CorpusFile {
    std::string path;                    // relative to the corpus folder, e.g. "g/pal8.bmp"
    std::vector<std::string> references; // PNG renderings any of which is right (may be empty)
};

inline std::string corpusdir() {
    return corpusroot() + "/bmp/";
}

// The files listed in REFERENCE.tsv (first column), with their PNG references ("a | b" lists
// alternatives; a trailing "  (note)" is dropped; JPEG and N/A references are left out).
inline std::vector<CorpusFile> corpusfiles() {
    std::vector<CorpusFile> files;
    std::ifstream in(corpusdir() + "REFERENCE.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("file\t", 0) == 0) continue;
        std::istringstream fields(line);
        std::string path, version, reference;
        std::getline(fields, path, '\t');
        std::getline(fields, version, '\t');
        std::getline(fields, reference, '\t');
        if (const size_t note = reference.find("  ("); note != std::string::npos)
            reference.resize(note);
        CorpusFile file{path, {}};
        std::istringstream alternatives(reference);
        std::string word;
        while (alternatives >> word)
            if (word.size() > 4 && word.substr(word.size() - 4) == ".png")
                file.references.push_back(word);
        files.push_back(file);
    }
    return files;
}
