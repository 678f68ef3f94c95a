/*
 * Loads, checks and writes node lists that exist as XML and as a packed binary. LoadConfigList
 * compares the two file times, then either parses the XML and rewrites the binary or falls back to
 * ReadConfigListBinary. The binary reader takes name, hash and count in the order the writer puts
 * them, and rejects a file whose name or hash disagrees with its path before it creates nodes.
 */
#include "engine/PConfigList.h"

#include <cstring>

#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "render/stream/PStream.h"
#include "core/PString.h"
#include "engine/PEngineLog.h"
#include "engine/PNode.h"
#include "engine/PSettings.h"
#include "engine/PXMLDocument.h"

namespace {

// The smallest node record: its header by type id.
constexpr std::uint32_t kMinRecordBytes = 8;

// The part of the path after its last '/' or '\\'.
const char* LastComponent(const char* path) {
  // A path without a separator is returned whole, and one that ends in a separator gives an empty
  // string. For example, "a/b\\c.prb" gives "c.prb".
  const char* last = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') {
      last = p + 1;
    }
  }
  return last;
}

bool PackExists(const char* path) {
  CResourcePack* pack = CResourcePack::GetGlobal();
  return pack != nullptr && pack->Exists(path);
}

std::uint64_t PackFileTime(const char* path) {
  CResourcePack* pack = CResourcePack::GetGlobal();
  // LoadConfigList takes 0 as a missing binary, so without a pack it tries the XML first.
  return pack != nullptr ? pack->GetFileTime(path) : 0;
}

// The path with the platform's file-name suffix (the same text on the desktop).
PString Suffixed(const char* path, int platformFlag) {
  PString suffixed(path);
  GetSettings()->AddPlatformSuffix(suffixed, platformFlag);
  return suffixed;
}

}  // namespace

std::int32_t ConfigListNameHash(const char* name, int length) {
  std::uint32_t h = 5381;
  for (int i = 0; i < length; ++i) {
    // The cast through a signed 8-bit value gives the same hash whether char is signed or not, and
    // the unsigned sum wraps without undefined behaviour. For "a" the result is 5381 * 33 + 97 =
    // 177670.
    h = h * 33u + std::uint32_t(std::int32_t(std::int8_t(name[i])));
  }
  return std::int32_t(h);
}

int ReadConfigListBinary(const char* path, PBaseArray<PNode>& nodes) {
  PStream stream;
  if (stream.OpenRead(path) == 0) {
    return 0;
  }
  PString stored;
  stream.ReadString(stored);
  const int pathLength = int(std::strlen(path));
  // The length is compared first, because a stored name longer than the path would make memcmp
  // start before the path's first byte. A stored "units.prb" has to equal the path's last 9 bytes.
  const bool nameMatches = !stream.HasError() && stored.GetLength() <= pathLength &&
                           std::memcmp(path + pathLength - stored.GetLength(), stored.c_str(),
                                       std::size_t(stored.GetLength())) == 0;
  if (!nameMatches) {
    PENGINE_ERROR(
        "configuration list '%s': the name stored inside, '%s', does not end its path; "
        "the list is empty",
        path, stored.c_str());
    nodes.Clear();
    stream.Close();
    return 1;
  }
  const std::int32_t hash = stream.ReadInt();
  const char* component = LastComponent(path);
  if (stream.HasError() || hash != ConfigListNameHash(component, int(std::strlen(component)))) {
    PENGINE_ERROR(
        "configuration list '%s': the hash stored inside does not match the name %s; "
        "the list is empty",
        path, component);
    nodes.Clear();
    stream.Close();
    return 1;
  }
  // The list's pointer block is dropped, not the nodes it held (they are the caller's).
  nodes.Clear();
  nodes.SetCapacity(0);
  std::int32_t count = 0;
  if (!stream.ReadCount(count, kMinRecordBytes)) {
    PENGINE_ERROR("configuration list '%s': node count %d does not fit the %u bytes left; refused",
                  path, count, stream.BytesLeft());
    stream.Close();
    return 1;
  }
  if (count > 0) {
    nodes.SetCapacity(count);
  }
  for (std::int32_t i = 0; i < count; ++i) {
    PNode* node = stream.ReadNewNode();
    if (node != nullptr) {
      nodes.Add(node);
    }
    if (stream.HasError()) {
      PENGINE_ERROR("configuration list '%s': record %d of %d is damaged; the list ends before it",
                    path, int(i), int(count));
      break;
    }
  }
  stream.Close();
  return 1;
}

bool WriteConfigListBinary(const char* path, const PBaseArray<PNode>& nodes) {
  PStream stream;
  if (stream.OpenBufferedWrite(path) == 0) {
    return false;
  }
  // Types are written by name, as the record format asks.
  stream.SetWriteNames(true);
  const char* name = LastComponent(path);
  const int length = int(std::strlen(name));
  stream.WriteString(name);
  stream.WriteInt(ConfigListNameHash(name, length));
  int written = 0;  // the count names the records that follow, so empty entries are not counted
  for (PNode* node : nodes) {
    written += node != nullptr ? 1 : 0;
  }
  stream.WriteInt(written);
  for (PNode* node : nodes) {
    if (node != nullptr) {
      node->WriteToStream(&stream);
    }
  }
  // Close stands first so that it runs in either case. Its result counts because the file is put
  // in place only at the end.
  return stream.Close() != 0 && !stream.HasError();
}

int LoadConfigList(const char* binaryPath, const char* xmlPath, PBaseArray<PNode>& nodes,
                   int platformFlag) {
  const PString suffixedBinary = Suffixed(binaryPath, platformFlag);
  const PString suffixedXml = Suffixed(xmlPath, platformFlag);
  // The plain path serves as the fallback when the pack has no suffixed binary.
  const PString binary = PackExists(suffixedBinary.c_str()) ? suffixedBinary : PString(binaryPath);

  // The folder that holds the data folder: the data root ends in "Data/".
  PString base;
  const char* root = GetDataRootPath();
  const int rootLength = int(std::strlen(root));
  // A root of "C:/Game/Data/" has 13 characters, so the first 8, "C:/Game/", are kept. A root of 5
  // characters or fewer leaves the base empty.
  if (rootLength > 5) {
    base.SetN(root, rootLength - 5);
  }

  PString xmlOnDisk = base;
  xmlOnDisk += suffixedXml;
  const bool suffixedXmlExists = PackExists(xmlOnDisk.c_str());
  const PString xml = suffixedXmlExists ? suffixedXml : PString(xmlPath);
  // A suffixed XML is packed into the suffixed binary even if that does not exist yet, so the
  // plain binary is not overwritten with platform content.
  const PString target = suffixedXmlExists ? suffixedBinary : binary;
  if (!suffixedXmlExists) {
    xmlOnDisk = base;
    xmlOnDisk += xml;
  }

  const std::uint64_t binaryTime = PackFileTime(binary.c_str());
  const std::uint64_t xmlTime = PackFileTime(xmlOnDisk.c_str());
  // Equal times keep the binary, and a missing XML with time 0 can't count as newer.
  if (binaryTime == 0 || xmlTime > binaryTime || GetSettings()->GetCreateBinaries() != 0) {
    // A source that does not load (a parse error is logged by the document) leaves the
    // binary in place, and the binary is read.
    PXMLDocument document;
    if (document.Load(xml.c_str(), "", false)) {
      document.ReadNodeList(nodes);
      // The nodes stay in the list even when writing fails and the answer is 0.
      return WriteConfigListBinary(target.c_str(), nodes) ? 1 : 0;
    }
  }
  return ReadConfigListBinary(binary.c_str(), nodes);
}
