// Two object lists as the merge's first pass leaves them, made by the test:
// each object's text parked in its input's spool in a folder of the test's
// own, its fields set as the record walk sets them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "merge/Mgfile.h"
#include "merge/Mgobject.h"
#include "merge/Mgrecord.h"
#include "support/Files.h"

namespace mgtest {

using swde::mgFile;
using swde::mgObject;
using swde::mgObjectList;

// "G5" and what follows the type's first "_" (the type itself without one).
inline std::string mergedTypeOf(const std::string& type) {
  const std::size_t u = type.find('_');
  return u == std::string::npos ? type : "G5" + type.substr(u + 1);
}

struct Lists {
  testsupport::TempFolder folder{"olvmglists"};
  mgFile spools[2];
  mgObjectList objects[2];
  int made = 0;

  Lists() {
    for (mgFile& s : spools) s.openTempFile(folder.path());
  }

  // An object of type in input with key and version, numbered n (counted
  // over both inputs from 1): new record identifier n, kept identifier
  // "I<n>", record name "R<n>", line 10n at byte 100n. Its text tells its
  // number: a geometric part object (G5G_ of a paired type) holds
  // "P,P,G5PKT,<n>;" in its geometry, "D,G5IDD,D,<key>;" and
  // "WG,G5RPKT,G5PKT,<n>;"; a descriptive one (G5O_) "D,G5PEW,D,<n>;" and
  // "WL,G5RDZE,<n>;"; any other "D,G5PEW,D,<n>;".
  mgObject& add(int input, const std::string& type, const std::string& key,
                const std::string& version = "11") {
    const int n = ++made;
    const std::string id = std::to_string(n);
    auto o = std::make_unique<mgObject>();
    o->fileIndex = input;
    o->objectType = type;
    o->mergedType = mergedTypeOf(type);
    o->mergeKey = key;
    o->version = version;
    o->recordName = "R" + id;
    o->objectId = id;
    o->keptPrefix = 'I';
    o->newRecordId = id;
    o->lineNumber = 10 * n;
    o->filePosition = 100 * n;
    const bool special = type == "G5G_UZG" || type == "G5G_KKL" || type == "G5G_RST";
    std::string text[mgObject::kParts];
    if (type.starts_with("G5G_") && !special) {
      o->part = 0;
      o->recordKind = "RO";
      text[0] = "P,P,G5PKT," + id + ";\r\n";
      text[1] = "D,G5IDD,D," + key + ";\r\n";
      text[2] = "WG,G5RPKT,G5PKT," + id + ";\r\n";
      o->references[0].p = 1;
      o->references[2].wg = 1;
    } else if (type.starts_with("G5O_")) {
      o->part = 1;
      o->recordKind = "RD";
      text[0] = "D,G5PEW,D," + id + ";\r\nWL,G5RDZE," + id + ";\r\n";
      o->references[0].wl = 1;
    } else {
      o->part = 2;
      o->recordKind = "RP";
      text[0] = "D,G5PEW,D," + id + ";\r\n";
    }
    mgFile& spool = spools[input];
    o->textStart = spool.position();
    for (int k = 0; k < mgObject::kParts; ++k) {
      o->setTextLength(k, text[k].size());
      spool.saveLinesToFile(text[k]);
    }
    mgObject& ref = *o;
    objects[input].push_back(std::move(o));
    return ref;
  }

  // A writer reading the spools through views of their bytes, the first
  // viewed bytes of each (all when npos); the rest is read from the files.
  swde::mgRecordWriter writer(std::size_t viewed = std::string_view::npos) {
    std::string_view bytes[2];
    for (int i = 0; i < 2; ++i) bytes[i] = spools[i].writtenBytes().substr(0, viewed);
    return swde::mgRecordWriter({bytes[0], &spools[0]}, {bytes[1], &spools[1]});
  }
};

// Lines joined, each ended with CR LF.
inline std::string crlf(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\r\n";
  return out;
}

}  // namespace mgtest
