// Reads archive directories (all integers 32-bit little-endian):
//   0    header: 16, 1, 1, member count N > 0
//   16   N entries of 48 bytes: unpackedSize, storedSize, compressionType,
//        offset, name[32] (zero-terminated)
//   then the members' stored bytes; a member is exploded exactly when its
//   stored size is below its unpacked size.
// A header other than that is a plain file; a directory or member outside
// the file, or a name not ending in its field, is a damaged archive.
#include "core/resources/resource_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "arkpress/SQS.h"
#include "core/text/file_helpers.h"
#include "core/text/text_reader.h"
#include "core/base/strings.h"
#include "platform/dcl/dcl.h"
#include "platform/image/image_convert.h"
#include "platform/win/files.h"

// The definition stands after the first unnamed namespace; this earlier declaration gives it
// internal linkage, which the definition keeps without repeating static.
static void EnterCriticalSectionLock(CriticalSectionLock* lock, std::recursive_mutex* section);

namespace {

struct ItemLess {
  bool operator()(const ResourceItem* a, const ResourceItem* b) const {
    // Keys are compared as integers first; the name decides only when the keys are equal, as they
    // are for names that share their first five characters.
    if (a->key != b->key) return a->key < b->key;
    return CompareNoCase(a->name, b->name) < 0;
  }
};
using Index = std::set<ResourceItem*, ItemLess>;

// Guards the index, the folder strings, the item counts and the mount state. It is recursive
// because locked functions call each other, as MountResources does with MountResourceFolder.
std::recursive_mutex gIndexLock;
bool gMounted = false;
uint32_t gGeneration = 1;  // changes with every unmount, so stale handles can tell
Index* gIndex = nullptr;
std::map<std::string, const char*>* gFolders = nullptr;     // strings live in FILM
std::unordered_set<ResourceItem*>* gLiveItems = nullptr;    // registered or still in use
char gDiscRoots[4][4] = {};
ResourceMessageHandler gMessageHandler = nullptr;

void Message(const char* format, const char* a, const char* b = "") {
  char text[600];
  std::snprintf(text, sizeof text, format, a, b);
  if (gMessageHandler)
    gMessageHandler(text);
  else
    std::fprintf(stderr, "%s\n", text);
}

void UpperCase(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = char(*s - 'a' + 'A');
}

uint32_t NameKey(const char* name) {
  uint32_t key = 0;
  // Packs up to five characters at six bits each: "AB" gives 33 << 6 | 34 = 2146. Shorter names
  // are not padded, so "B" (34) sorts before "AA" (2145) and index order is not alphabetical.
  for (int i = 0; i < 5 && name[i]; ++i) key = key << 6 | (uint32_t(uint8_t(name[i]) - 32) & 63);
  return key;
}

bool StartsWith(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// Copies a name of at most 31 characters into a 32-byte field, upper-cased;
// false (with a message) for a longer one.
bool CopyItemName(char* field, const char* name) {
  size_t n = std::strlen(name);
  if (n >= RESOURCE_NAME_SIZE) {
    Message("Resource name longer than 31 characters refused: %s", name);
    return false;
  }
  std::memcpy(field, name, n + 1);
  UpperCase(field);
  return true;
}

// --- item lifetime -------------------------------------------------------

void MaybeFreeItem(ResourceItem* item) {
  // An item lives while it is registered, has a view in use, has views open on its file or owns
  // members. The functions that drop one of these call here afterwards, and the last drop frees
  // it.
  if (item->registered || item->viewReferences > 0 || item->fileViews > 0 || item->memberReferences > 0) return;
  if (item->mappedFile) CloseMappedFile(item->mappedFile);
  // Read before the block is freed. A replaced archive may have been kept alive only by this
  // member, so its count drops and it gets the same check in turn.
  ResourceItem* owner = item->ownerItem;
  gLiveItems->erase(item);
  FreeFixedBlock(item);
  if (owner) {
    --owner->memberReferences;
    MaybeFreeItem(owner);
  }
}

ResourceItem* NewItem() {
  auto* item = static_cast<ResourceItem*>(AllocFixedBlock(Pools::AVLTreeNode, POOL_ZERO_INIT));
  if (item) gLiveItems->insert(item);
  return item;
}

// The name must already fit its 32-byte field; MountResourceFolder refuses longer ones before
// calling. The size is the one from the folder search and is replaced when AcquireItemView maps
// the file.
void InitResourceItem(ResourceItem* item, const char* name, uint32_t size, uint32_t type) {
  item->unpackedSize = item->storedSize = size;
  item->compressionType = type;
  item->offset = 0;
  std::memcpy(item->name, name, std::strlen(name) + 1);
  UpperCase(item->name);
}

// Replaces an item of the same name (it is freed once nothing uses it).
void RegisterItem(ResourceItem* item) {
  item->key = NameKey(item->name);
  // The index holds one item per name, so the old one must leave before the insert. Otherwise the
  // insert would do nothing and the new item would be marked registered without being findable.
  auto found = gIndex->find(item);
  if (found != gIndex->end()) {
    ResourceItem* old = *found;
    gIndex->erase(found);
    old->registered = 0;
    MaybeFreeItem(old);
  }
  gIndex->insert(item);
  item->registered = 1;
}

// --- views ----------------------------------------------------------------

bool PathOrPatternExists(const char* path) {
  if (HasWildcard(path)) {
    WinFindData data;
    WinFindHandle* h = WinFindFirstFile(path, &data);
    if (!h) return false;
    WinFindClose(h);
    return true;
  }
  return PathExists(path) != 0;
}

// Maps size bytes (0: all) at offset of a loose item's file, cut to what the
// file holds; *got receives the byte count.
MappedView* MapResourceView(ResourceItem* container, uint32_t offset, uint32_t size, uint32_t* got) {
  // Only a loose file can be mapped: offset 0 and a folder. Archive members come here through
  // their owner.
  if (container->offset != 0 || !container->ownerFolder) return nullptr;
  // The file is opened for its first view and stays open until fileViews returns to 0, so the
  // members of an archive share one open file.
  if (!container->mappedFile) {
    char path[FILE_PATH_MAX], folder[FILE_PATH_MAX], name[FILE_PATH_MAX], host[4096];
    if (std::snprintf(path, sizeof path, "%s%s", container->ownerFolder, container->name) >= int(sizeof path))
      return nullptr;
    if (!ResolveDataPath(path, folder, name)) return nullptr;
    if (std::snprintf(path, sizeof path, "%s%s", folder, name) >= int(sizeof path)) return nullptr;
    if (!WinHostPath(path, host, sizeof host)) return nullptr;
    container->mappedFile = OpenMappedFile(host);
    if (!container->mappedFile) return nullptr;
    container->fileViews = 0;
  }
  uint32_t fileSize = container->mappedFile->fileSize;
  MappedView* view = nullptr;
  // A 1000-byte file asked for 200 bytes at 900 yields 100. An offset at or past the end yields no
  // view, so an empty file cannot be viewed.
  if (offset < fileSize) {
    uint32_t available = fileSize - offset;
    if (size == 0 || size > available) size = available;
    view = MapFileView(container->mappedFile, offset, size);
  }
  if (!view) {
    // With no other view open, no later UnmapResourceView call would close the file, so it is
    // closed here.
    if (container->fileViews == 0) {
      CloseMappedFile(container->mappedFile);
      container->mappedFile = nullptr;
      MaybeFreeItem(container);
    }
    return nullptr;
  }
  ++container->fileViews;
  *got = size;
  return view;
}

void UnmapResourceView(ResourceItem* container, MappedView* view) {
  UnmapFileView(view);
  if (--container->fileViews <= 0) {
    container->fileViews = 0;
    CloseMappedFile(container->mappedFile);
    container->mappedFile = nullptr;
    MaybeFreeItem(container);
  }
}

// Takes the item's data view with one more reference.
bool AcquireItemView(ResourceItem* item) {
  // The view is mapped once and shared. Each successful call must be matched by one
  // ReleaseResourceItemView.
  if (item->view) {
    ++item->viewReferences;
    return true;
  }
  uint32_t got = 0;
  MappedView* view = nullptr;
  if (item->offset != 0) {
    view = MapResourceView(item->ownerItem, item->offset, item->storedSize, &got);
  } else {
    view = MapResourceView(item, 0, 0, &got);
    // The file may have changed size since the folder was searched, so both sizes take the mapped
    // count. Equal sizes also mark the item as not compressed.
    if (view) item->unpackedSize = item->storedSize = got;
  }
  if (!view) return false;
  item->view = view;
  item->viewSize = got;
  item->viewReferences = 1;
  return true;
}

void ReleaseResourceItemView(ResourceItem* item) {
  if (item->viewReferences <= 0 || --item->viewReferences > 0) return;
  MappedView* view = item->view;
  // Cleared before unmapping, because for a loose file the unmap can free the item.
  item->view = nullptr;
  item->viewSize = 0;
  if (item->offset != 0) {
    UnmapResourceView(item->ownerItem, view);  // the member keeps its owner alive
    MaybeFreeItem(item);
  } else {
    UnmapResourceView(item, view);  // may free the item
  }
}

const uint8_t* ViewBytes(const ResourceItem* item) { return static_cast<const uint8_t*>(item->view->data); }

// --- archives -------------------------------------------------------------

int ReadArchiveDirectory(ResourceItem* archive) {
  uint32_t got = 0;
  MappedView* head = MapResourceView(archive, 0, arkpress::kSQSHeaderSize, &got);
  if (!head) return 0;
  int32_t words[4] = {};
  if (got == arkpress::kSQSHeaderSize) std::memcpy(words, head->data, sizeof words);
  // Read while head is still mapped: unmapping the last view closes the file and clears
  // mappedFile.
  uint32_t fileSize = archive->mappedFile->fileSize;
  if (got != arkpress::kSQSHeaderSize || words[0] != 16 || words[1] != 1 || words[2] != 1 || words[3] <= 0) {
    UnmapResourceView(archive, head);
    return 0;
  }
  // Computed in 64 bits so that a large count cannot wrap; 100 members need 16 + 100 * 48 = 4816
  // bytes. The value is narrowed to 32 bits only once it is known to lie within the file size.
  uint64_t need = arkpress::kSQSHeaderSize + uint64_t(words[3]) * arkpress::kSQSEntrySize;
  std::vector<arkpress::SQSEntity> entries;
  MappedView* dir = nullptr;
  if (need <= fileSize) dir = MapResourceView(archive, 0, uint32_t(need), &got);
  bool ok = dir && got == need &&
            arkpress::readGameDirectory(static_cast<const uint8_t*>(dir->data), got, fileSize, entries);
  int registered = 0;
  if (!ok) {
    Message("Damaged archive skipped: %s%s", archive->ownerFolder, archive->name);
  } else {
    // Runs backwards because RegisterItem replaces equal names: if entries 2 and 7 share a name, 7
    // is registered first and 2 then replaces it, so the first in the directory wins. Both count
    // in the result.
    for (size_t i = entries.size(); i-- > 0;) {
      const arkpress::SQSEntity& e = entries[i];
      if (e.name.empty()) continue;
      ResourceItem* item = NewItem();
      if (!item) break;
      item->unpackedSize = uint32_t(e.unpackedSize);
      item->storedSize = uint32_t(e.storedSize);
      item->compressionType = uint32_t(e.compressionType);
      item->offset = uint32_t(e.offset);
      std::memcpy(item->name, e.name.c_str(), e.name.size() + 1);
      UpperCase(item->name);
      item->ownerItem = archive;
      // Held until the member is freed. A member with the archive's own name replaces it in the
      // index, and the archive then lives on through this count.
      ++archive->memberReferences;
      RegisterItem(item);
      ++registered;
    }
  }
  // The archive stays alive through its members; its file closes with the last view.
  ++archive->memberReferences;
  if (dir) UnmapResourceView(archive, dir);
  UnmapResourceView(archive, head);
  // The extra reference kept UnmapResourceView from freeing the archive, which is still used here.
  // The check on the next line can then free it if nothing needs it any more.
  --archive->memberReferences;
  MaybeFreeItem(archive);
  return registered;
}

// Each folder is stored once and its items point at the shared string, so it must stay in place
// until unmount frees the FILM pool.
const char* FolderString(const char* folder) {
  auto found = gFolders->find(folder);
  if (found != gFolders->end()) return found->second;
  size_t n = std::strlen(folder) + 1;
  char* copy = static_cast<char*>(AllocBlock(Pools::FILM, n, 0));
  if (!copy) return nullptr;
  std::memcpy(copy, folder, n);
  gFolders->emplace(folder, copy);
  return copy;
}

ResourceItem* FindExact(const char* name) {
  // The probe needs only a key and a name, the two fields the index compares. The name is copied
  // unchecked, so it must be at most 31 characters.
  ResourceItem probe{};
  std::memcpy(probe.name, name, std::strlen(name) + 1);
  UpperCase(probe.name);  // the key is built from upper-case letters
  probe.key = NameKey(probe.name);
  auto found = gIndex->find(&probe);
  return found == gIndex->end() ? nullptr : *found;
}

// Finds an item for a caller's name (at most 31 characters, any case; a
// pattern gives its first match).
ResourceItem* FindByName(const char* name) {
  // A zeroed query has no current item, so a pattern starts at the beginning of the index. The
  // result carries no reference: the caller must hold the lock until it has taken a view.
  ResourceQuery query{};
  if (!name || !*name || !CopyItemName(query.name, name)) return nullptr;
  return FindResourceItem(&query);
}

// Expands or copies the item's view into a new buffer of the pool.
void* CopyItemData(ResourceItem* item, MemoryPool* pool) {
  uint32_t size = item->unpackedSize;
  if (item->storedSize < size) {
    // Checked before allocating, so that a damaged size field cannot ask for a huge block.
    if (size > RESOURCE_MAX_EXPANDED_SIZE) return nullptr;
    void* buffer = AllocBlock(pool, size, 0);
    if (!buffer) return nullptr;
    size_t produced = 0;
    if (dcl::ExplodeInto(ViewBytes(item), item->viewSize, static_cast<uint8_t*>(buffer), size, &produced) !=
            dcl::kOk ||
        produced != size) {
      FreeBlock(buffer);
      return nullptr;
    }
    return buffer;
  }
  // A view cut short by the end of the file is not read past.
  if (item->viewSize < size) return nullptr;
  // An empty item still gets a one-byte block, since null means failure to the callers.
  void* buffer = AllocBlock(pool, size ? size : 1, 0);
  if (buffer && size) std::memcpy(buffer, ViewBytes(item), size);
  return buffer;
}

char* TextLoad(const char* name, int32_t* size) {
  return static_cast<char*>(LoadResource(name, size, nullptr, 1));
}
void TextFree(char* data) { FreeBlock(data); }

}  // namespace

void EnterCriticalSectionLock(CriticalSectionLock* lock, std::recursive_mutex* section) {
  section->lock();
  lock->section = section;
}

void ReleaseCriticalSectionLock(CriticalSectionLock* lock) {
  // Clearing section makes a second release of the same record do nothing; unlocking a mutex that
  // is not held is undefined behaviour.
  if (!lock || !lock->section) return;
  lock->section->unlock();
  lock->section = nullptr;
}

namespace {
// Scope form of the lock record.
struct IndexLock {
  CriticalSectionLock record;
  IndexLock() { EnterCriticalSectionLock(&record, &gIndexLock); }
  ~IndexLock() { ReleaseCriticalSectionLock(&record); }
};
}  // namespace

void SetResourceMessageHandler(ResourceMessageHandler handler) { gMessageHandler = handler; }

int ResourcesMounted() { return gMounted ? 1 : 0; }

int MountResources(const char* pattern) {
  IndexLock lock;
  // The pools and containers are set up on the first mount only; later calls just add folders,
  // whose items replace those of the same name. The result is 1 even if the pattern matched
  // nothing.
  if (!gMounted) {
    if (!MemoryPoolsInitialised()) return 0;
    Pools::FILM = CreateMemoryPool(0);
    Pools::AVLTreeNode = CreateFixedMemoryPool(sizeof(ResourceItem), 500, 0);
    if (!Pools::FILM || !Pools::AVLTreeNode) {
      FreePool(Pools::FILM);
      FreePool(Pools::AVLTreeNode);
      return 0;
    }
    gIndex = new Index;
    gFolders = new std::map<std::string, const char*>;
    gLiveItems = new std::unordered_set<ResourceItem*>;
    gMounted = true;
    SetTextResourceSource(TextLoad, TextFree);
  }
  if (pattern) MountResourceFolder(pattern);
  return 1;
}

int MountResourceFolder(const char* pattern) {
  IndexLock lock;
  if (!gMounted || !pattern) return 0;
  char folder[FILE_PATH_MAX], name[FILE_PATH_MAX];
  int result = ResolveDataPath(pattern, folder, name);
  const char* owner = nullptr;
  if (result == 3) {
    owner = FolderString(folder);
  } else if (result == 5) {
    // Kept with its disc root, so each file is looked up again on whichever
    // drive holds the disc.
    char written[FILE_PATH_MAX];
    std::snprintf(written, sizeof written, "%s", pattern);
    // "<CD1>\data\*.dat" becomes "<CD1>\data\"; MapResourceView later joins that with the item's
    // name and resolves it again.
    char* slash = std::strrchr(written, '\\');
    if (slash)
      slash[1] = 0;
    else
      written[0] = 0;
    owner = FolderString(written);
  }
  if (!owner) return 0;
  char search[FILE_PATH_MAX];
  if (std::snprintf(search, sizeof search, "%s%s", folder, name) >= int(sizeof search)) return 0;
  WinFindData data;
  WinFindHandle* find = WinFindFirstFile(search, &data);
  if (!find) return 0;
  int count = 0;
  do {
    // In a do-while, continue goes to the condition, so a skipped entry still advances the search
    // through WinFindNextFile.
    if ((data.attributes & WIN_ATTR_DIRECTORY) || !std::strcmp(data.name, ".") || !std::strcmp(data.name, ".."))
      continue;
    if (std::strlen(data.name) >= RESOURCE_NAME_SIZE) {
      Message("Resource name longer than 31 characters refused: %s%s", owner, data.name);
      continue;
    }
    // Item sizes are kept in 32 bits, so a larger file would be recorded with a truncated size.
    if (data.size > UINT32_MAX) {
      Message("Resource file too large, skipped: %s%s", owner, data.name);
      continue;
    }
    ResourceItem* item = NewItem();
    if (!item) break;
    InitResourceItem(item, data.name, uint32_t(data.size), 0);
    item->ownerFolder = owner;
    // Registered before its directory is read, so a member wins over its archive where the names
    // match. An archive with 10 named members adds 11 to the count.
    RegisterItem(item);
    count += 1 + ReadArchiveDirectory(item);
  } while (WinFindNextFile(find, &data));
  WinFindClose(find);
  return count;
}

int UnmountAllResources() {
  IndexLock lock;
  if (!gMounted) return 0;
  // The text reader's loads and frees go through the FILM pool, so it is disconnected before that
  // pool is freed.
  SetTextResourceSource(nullptr, nullptr);
  // Views first (a member's view belongs to its archive's file), then files.
  for (ResourceItem* item : *gLiveItems)
    if (item->view) UnmapFileView(item->view);
  for (ResourceItem* item : *gLiveItems)
    if (item->mappedFile) CloseMappedFile(item->mappedFile);
  delete gIndex;
  delete gFolders;
  delete gLiveItems;
  gIndex = nullptr;
  gFolders = nullptr;
  gLiveItems = nullptr;
  // The items themselves are blocks of this pool, so the loops over them must be finished before
  // it goes.
  FreePool(Pools::AVLTreeNode);
  FreePool(Pools::FILM);
  gMounted = false;
  // Handles opened before this compare their saved generation and then leave alone the items and
  // FILM buffers freed here.
  ++gGeneration;
  return 1;
}

size_t ResourceItemCount() {
  IndexLock lock;
  return gIndex ? gIndex->size() : 0;
}

ResourceItem* FindResourceItem(ResourceQuery* query) {
  IndexLock lock;
  if (!gMounted || !query) return nullptr;
  // Ends a name that fills all 32 bytes, so that the string functions stop within the field.
  query->name[RESOURCE_NAME_SIZE - 1] = 0;
  if (!HasWildcard(query->name)) {
    ResourceItem* item = FindExact(query->name);
    query->current = item;
    if (item) {
      query->positionKey = item->key;
      std::memcpy(query->positionName, item->name, RESOURCE_NAME_SIZE);
    }
    return item;
  }
  Index::iterator it = gIndex->begin();
  // Only whether current is null matters here, as the item it points to may be freed by now. The
  // saved key and name place the search just after the last match, even if that item has since
  // been replaced.
  if (query->current) {
    ResourceItem probe{};
    probe.key = query->positionKey;
    std::memcpy(probe.name, query->positionName, RESOURCE_NAME_SIZE);
    it = gIndex->upper_bound(&probe);
  }
  // After the last match current stays null, so one more call with the same query starts over.
  query->current = nullptr;
  for (; it != gIndex->end(); ++it) {
    if (MatchWildcard(query->name, (*it)->name)) {
      query->current = *it;
      query->positionKey = (*it)->key;
      std::memcpy(query->positionName, (*it)->name, RESOURCE_NAME_SIZE);
      return *it;
    }
  }
  return nullptr;
}

void* LoadResource(const char* name, int32_t* outSize, MemoryPool* pool, int convert) {
  IndexLock lock;
  if (outSize) *outSize = 0;
  if (!gMounted) return nullptr;
  if (!pool) pool = Pools::FILM;
  ResourceItem* item = FindByName(name);
  if (!item || !AcquireItemView(item)) return nullptr;
  // Taken between acquiring and releasing: acquiring refreshes the size of a loose file, and
  // releasing may free the item.
  uint32_t size = item->unpackedSize;
  void* buffer = CopyItemData(item, pool);
  ReleaseResourceItemView(item);
  if (!buffer) return nullptr;
  if (convert) {
    int32_t kind = SniffImageKind(buffer, size);
    // A BMP must not get in here: ConvertImageToBmp would return the same buffer, and the
    // FreeBlock after it would free the result.
    if (kind >= RESOURCE_KIND_JPEG && kind <= RESOURCE_KIND_PNG) {
      int32_t bmpSize = 0;
      void* bmp = ConvertImageToBmp(buffer, int32_t(size), pool, &bmpSize);
      FreeBlock(buffer);
      if (!bmp) return nullptr;
      if (outSize) *outSize = bmpSize;
      return bmp;
    }
  }
  if (outSize) *outSize = int32_t(size);
  return buffer;
}

std::string MountedArchiveNames() {
  IndexLock lock;
  std::vector<std::string> names;
  // An archive is recognised by its live members, so one whose members have all been replaced and
  // freed is not listed.
  if (gMounted && gIndex)
    for (const ResourceItem* item : *gIndex)
      if (item->offset == 0 && item->memberReferences > 0) names.emplace_back(item->name);
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

int ArchiveMounted(const char* archive) {
  IndexLock lock;
  if (!gMounted || !gIndex || !archive) return 0;
  for (const ResourceItem* item : *gIndex)
    if (item->offset == 0 && item->memberReferences > 0 && EqualNoCase(item->name, archive)) return 1;
  return 0;
}

int ReportMissingArchive(const char* archive, const char* without) {
  if (!archive || ArchiveMounted(archive)) return 0;
  Message("Archive not found: %s (%s).", archive, without ? without : "");
  return 1;
}

int ResourceExists(const char* name, uint32_t* size) {
  IndexLock lock;
  ResourceItem* item = gMounted ? FindByName(name) : nullptr;
  // This is the expanded size for a compressed member. For a loose file not yet viewed it is the
  // size found when its folder was mounted.
  if (size) *size = item ? item->unpackedSize : 0;
  return item ? 1 : 0;
}

int GetResourceItemPath(const ResourceItem* item, char* destination, size_t size) {
  // An archive member has no file of its own and gives 0.
  if (!item || !destination || item->offset != 0 || !item->ownerFolder) return 0;
  char path[FILE_PATH_MAX], folder[FILE_PATH_MAX], name[FILE_PATH_MAX];
  if (std::snprintf(path, sizeof path, "%s%s", item->ownerFolder, item->name) >= int(sizeof path)) return 0;
  if (!ResolveDataPath(path, folder, name)) return 0;
  return std::snprintf(destination, size, "%s%s", folder, name) < int(size) ? 1 : 0;
}

namespace {

bool TryCandidate(char* found, const char* a, const char* b, const char* c) {
  if (std::snprintf(found, FILE_PATH_MAX, "%s%s%s", a, b, c) >= FILE_PATH_MAX) return false;
  NormalizePath(found);
  return PathOrPatternExists(found);
}

}  // namespace

int ResolveDataPath(const char* path, char* outFolder, char* outName) {
  if (!path || std::strlen(path) >= FILE_PATH_MAX) return 0;
  char found[FILE_PATH_MAX];
  int result = 0;
  if (StartsWith(path, "<CD")) {
    int disc = 0;
    char prefix[16] = {};
    // The loop stops with prefix holding the form that matched, which is then cut from the path:
    // "<CD2>\data\a.dat" leaves "\data\a.dat", to be joined to a drive such as "E:".
    for (int d = 4; d >= 1 && !disc; --d) {
      std::snprintf(prefix, sizeof prefix, "<CD%d>", d);
      if (StartsWith(path, prefix)) disc = d;
    }
    if (!disc) return 0;
    char rest[FILE_PATH_MAX];
    std::memcpy(rest, path, std::strlen(path) + 1);
    ReplaceSubstring(rest, prefix, nullptr);
    char* cached = gDiscRoots[disc - 1];
    // The drive that last held this disc is tried first. If the file is not there, the CD drives
    // are scanned again and a match overwrites the cached root.
    if (cached[0] && TryCandidate(found, std::string(cached, 2).c_str(), rest, "")) {
      result = 5;
    } else {
      char drives[512];
      uint32_t n = WinGetLogicalDriveStrings(sizeof drives, drives);
      // A count this large means the list did not fit, so the buffer cannot be walked.
      if (n >= sizeof drives) return 0;
      for (const char* root = drives; *root; root += std::strlen(root) + 1) {
        if (WinGetDriveType(root) != WIN_DRIVE_CDROM) continue;
        if (TryCandidate(found, std::string(root, 2).c_str(), rest, "")) {
          std::snprintf(cached, sizeof gDiscRoots[0], "%.3s", root);
          result = 5;
          break;
        }
      }
    }
  } else if (!StartsWith(path, "<EXE>") && PathOrPatternExists(path)) {
    // A path rooted at the program folder is only tried in the order below.
    std::memcpy(found, path, std::strlen(path) + 1);
    result = 3;
  } else {
    char program[FILE_PATH_MAX], parent[FILE_PATH_MAX], rest[FILE_PATH_MAX];
    if (!GetProgramFolder(program, sizeof program)) return 0;
    std::memcpy(parent, program, sizeof parent);
    size_t n = std::strlen(parent);
    if (n >= 2) {
      // Cuts the closing backslash so that the search finds the one before it: "C:\Games\App\"
      // gives "C:\Games\". A root such as "C:\" has no parent, and the program folder is used
      // again.
      parent[n - 1] = 0;
      char* slash = std::strrchr(parent, '\\');
      if (slash) slash[1] = 0; else std::memcpy(parent, program, sizeof parent);
    }
    std::memcpy(rest, path, std::strlen(path) + 1);
    ReplaceSubstring(rest, "<EXE>..\\", nullptr);
    ReplaceSubstring(rest, "<EXE>\\", nullptr);
    ReplaceSubstring(rest, "..\\data\\", nullptr);
    // The order sets precedence: a file in the data folder below the program hides one beside the
    // program, and the parent folder is tried only after both.
    if (TryCandidate(found, program, "data\\", rest) || TryCandidate(found, program, "", rest) ||
        TryCandidate(found, parent, "", rest) || TryCandidate(found, parent, "data\\", rest))
      result = 3;
  }
  if (!result) return 0;
  const char* slash = std::strrchr(found, '\\');
  // The folder keeps its backslash so callers can join the two parts directly: "C:\G\data\a.txt"
  // splits into "C:\G\data\" and "a.txt". Without a backslash the folder is empty.
  size_t folderLength = slash ? size_t(slash - found + 1) : 0;
  if (outFolder) {
    std::memcpy(outFolder, found, folderLength);
    outFolder[folderLength] = 0;
  }
  if (outName) std::memcpy(outName, found + folderLength, std::strlen(found + folderLength) + 1);
  return result;
}

void* CompressBuffer(const void* data, int32_t length, int32_t* outLength, int binary, MemoryPool* pool) {
  if (outLength) *outLength = 0;
  if (!data || length <= 0) return nullptr;
  if (!pool) pool = Pools::FILM;
  std::vector<uint8_t> stream;
  if (dcl::ImplodeBuffer(static_cast<const uint8_t*>(data), size_t(length), binary ? dcl::kBinary : dcl::kAscii,
                         dcl::DictSizeForLength(size_t(length)), stream) != dcl::kOk)
    return nullptr;
  // The stream is written into room of the input's length: a longer one is cut.
  int32_t produced = stream.size() < size_t(length) ? int32_t(stream.size()) : length;
  if (outLength) *outLength = produced;
  // Null with outLength equal to length means the data did not shrink: 100 bytes that pack into
  // 120 report 100. A failed allocation also gives null, but with the smaller length.
  if (produced >= length) return nullptr;
  void* out = AllocBlock(pool, size_t(produced), 0);
  if (out) std::memcpy(out, stream.data(), size_t(produced));
  return out;
}

void* ExpandBuffer(const void* data, int32_t length, int32_t size, MemoryPool* pool) {
  // The packed length must be below the expanded size, the same rule that marks an archive member
  // as compressed.
  if (!data || length <= 0 || size <= 0 || length >= size || uint32_t(size) > RESOURCE_MAX_EXPANDED_SIZE)
    return nullptr;
  if (!pool) pool = Pools::FILM;
  void* out = AllocBlock(pool, size_t(size), 0);
  if (!out) return nullptr;
  size_t produced = 0;
  if (dcl::ExplodeInto(static_cast<const uint8_t*>(data), size_t(length), static_cast<uint8_t*>(out), size_t(size),
                       &produced) != dcl::kOk ||
      produced != size_t(size)) {
    FreeBlock(out);
    return nullptr;
  }
  return out;
}

int32_t SniffImageKind(const void* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const uint8_t* d = static_cast<const uint8_t*>(data);
  if (!d) return RESOURCE_KIND_UNKNOWN;
  // Bytes 6 to 9 are the reserved fields of the BMP header; requiring zeros there keeps most text
  // that starts with "BM" from matching.
  if (size >= 10 && d[0] == 'B' && d[1] == 'M' && !d[6] && !d[7] && !d[8] && !d[9]) return RESOURCE_KIND_BMP;
  // Only the JFIF form matches. Bytes 4 and 5 hold the segment length and are not checked; a JPEG
  // that starts with an Exif segment (FF E1) comes out as unknown.
  if (size >= 11 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF && d[3] == 0xE0 && !std::memcmp(d + 6, "JFIF", 5))
    return RESOURCE_KIND_JPEG;
  if (size >= 6 && !std::memcmp(d, "GIF89a", 6)) return RESOURCE_KIND_GIF;
  if (size >= 8 && !std::memcmp(d, kPng, 8)) return RESOURCE_KIND_PNG;
  return RESOURCE_KIND_UNKNOWN;
}

void* ConvertImageToBmp(const void* data, int32_t size, MemoryPool* pool, int32_t* outSize) {
  if (outSize) *outSize = 0;
  if (!data || size <= 0) return nullptr;
  int32_t kind = SniffImageKind(data, size_t(size));
  if (kind == RESOURCE_KIND_BMP) {
    if (outSize) *outSize = size;
    // A BMP comes back as the caller's own pointer, not a copy, so the caller must not free both
    // input and result.
    return const_cast<void*>(data);
  }
  const char* format = kind == RESOURCE_KIND_JPEG ? "jpg" : kind == RESOURCE_KIND_GIF ? "gif"
                       : kind == RESOURCE_KIND_PNG ? "png" : nullptr;
  if (!format) return nullptr;
  std::vector<uint8_t> bmp;
  if (!ImageConvertToBmp(static_cast<const uint8_t*>(data), size_t(size), format, bmp) || bmp.size() > INT32_MAX)
    return nullptr;
  if (!pool) pool = Pools::FILM;
  void* out = AllocBlock(pool, bmp.size(), 0);
  if (!out) return nullptr;
  std::memcpy(out, bmp.data(), bmp.size());
  if (outSize) *outSize = int32_t(bmp.size());
  return out;
}

// --- ResourceHandle -------------------------------------------------------

int ResourceHandle::Open(MemoryPool* usePool, const char* name, int convert) {
  IndexLock lock;
  // Lets go of what the handle held before, so one handle can be opened again and again.
  Release();
  if (!gMounted || !name || !*name) return 0;
  pool = usePool ? usePool : Pools::FILM;
  ResourceItem* found = FindByName(name);
  if (!found || !AcquireItemView(found)) return 0;
  generation_ = gGeneration;
  size = int32_t(found->unpackedSize);
  kind = int32_t(found->compressionType & 15);
  // Data that is not compressed is used straight from the mapping, without a copy; the handle
  // keeps its view reference until Release.
  if (found->offset == 0 || found->storedSize >= found->unpackedSize) {
    if (found->viewSize < found->unpackedSize) {  // cut short by the end of the file
      ReleaseResourceItemView(found);
      size = kind = 0;
      return 0;
    }
    data = ViewBytes(found);
    item = found;
  } else {
    owned_ = CopyItemData(found, pool);
    ownedFromFilm_ = pool == Pools::FILM;
    ReleaseResourceItemView(found);
    data = owned_;
    if (!data) {
      size = kind = 0;
      return 0;
    }
  }
  if (kind == 0) kind = SniffImageKind(data, size_t(size));
  if (convert && kind > 2) {
    void* made = nullptr;
    int32_t madeSize = 0;
    // The directory's type only says a picture is there; the bytes say which
    // (a member typed PNG may hold a BMP, which is copied like any BMP).
    int32_t actual = SniffImageKind(data, size_t(size));
    if (actual >= RESOURCE_KIND_JPEG && actual <= RESOURCE_KIND_PNG) {
      made = ConvertImageToBmp(data, size, pool, &madeSize);
    } else if (actual == RESOURCE_KIND_BMP) {
      // The copy is needed because the Release below lets go of the view or buffer that data
      // points into.
      made = AllocBlock(pool, size_t(size ? size : 1), 0);
      if (made) std::memcpy(made, data, size_t(size));
      madeSize = size;
    }
    // The source is let go whether or not the conversion worked.
    int32_t madeKind = RESOURCE_KIND_BMP;
    Release();
    if (!made) return 0;
    pool = usePool ? usePool : Pools::FILM;
    generation_ = gGeneration;
    owned_ = made;
    ownedFromFilm_ = pool == Pools::FILM;
    data = made;
    size = madeSize;
    kind = madeKind;
  }
  return 1;
}

void ResourceHandle::Release() {
  IndexLock lock;
  // A handle from an earlier mount must not touch its item, whose pool is gone; a buffer from a
  // pool other than FILM is still freed.
  bool current = gMounted && generation_ == gGeneration;
  if (item && current) ReleaseResourceItemView(item);
  // A buffer of the FILM pool went with the pool at unmount.
  if (owned_ && (current || !ownedFromFilm_)) FreeBlock(owned_);
  ownedFromFilm_ = false;
  owned_ = nullptr;
  data = nullptr;
  item = nullptr;
  size = 0;
  kind = 0;
  generation_ = 0;
}

const void* ResourceHandle::GetBmpBits(const uint8_t** pixels, int32_t* pixelBytes) const {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  // 54 bytes are the 14-byte file header and the 40-byte info header, which the returned pointer
  // addresses at d + 14.
  if (!d || size < 54 || d[0] != 'B' || d[1] != 'M') return nullptr;
  uint32_t fileSize, offset;
  std::memcpy(&fileSize, d + 2, 4);
  std::memcpy(&offset, d + 10, 4);
  // Both header values are checked against the real size, so the pixel range stays inside the
  // buffer: a file size of 1078 and an offset of 54 give 1024 pixel bytes.
  if (offset < 54 || offset > uint32_t(size) || fileSize > uint32_t(size) || fileSize < offset) return nullptr;
  if (pixels) *pixels = d + offset;
  if (pixelBytes) *pixelBytes = int32_t(fileSize - offset);
  return d + 14;
}
