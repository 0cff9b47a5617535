// The resource manager: one index of every data item of the game, reached by
// name. An item is a loose file found by a mounted pattern or a member of an
// archive (.sqi, .sqs, .sqg, .sqm; layout in arkpress/SQS.h). A later
// registration of a name replaces the earlier one; within one archive the
// first directory entry of a name wins. Loading gives the caller the item's
// bytes in a buffer of a pool of its choice, expanded when the member is
// compressed and turned into a Windows BMP when it is a JPEG, GIF or PNG.
//
// Items are kept alive while anything still uses them: a replaced item whose
// data view is shared by a ResourceHandle, or whose archive file still has
// members or views, is taken out of the index and freed with its last user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/base/memory_pools.h"

constexpr int RESOURCE_NAME_SIZE = 32;  // 31 characters and the terminating zero

// Expanded sizes above this are refused before anything is allocated (the
// expected size of ExpandBuffer comes from network peers).
constexpr uint32_t RESOURCE_MAX_EXPANDED_SIZE = 64u << 20;

struct ResourceItem {
  uint32_t unpackedSize;
  uint32_t storedSize;
  uint32_t compressionType;
  uint32_t offset;  // not 0 exactly for archive members
  char name[RESOURCE_NAME_SIZE];
  const char* ownerFolder;   // loose item: the folder it was found under
  ResourceItem* ownerItem;   // member: the loose item of its archive file
  MappedView* view;          // this item's data while held
  uint32_t viewSize;         // bytes of data the view holds
  int32_t viewReferences;
  MappedFile* mappedFile;    // loose items: the open mapping of the file
  int32_t fileViews;         // views mapped from that file
  int32_t memberReferences;  // members whose owner this item is
  int32_t registered;        // 1 while in the index
  uint32_t key;
};

// Lookup record: the name (upper-cased by the caller); position and current
// item are set by FindResourceItem. Clear current before a new search.
struct ResourceQuery {
  char name[RESOURCE_NAME_SIZE];
  uint32_t positionKey;
  char positionName[RESOURCE_NAME_SIZE];
  ResourceItem* current;
};

// Kinds of loaded data.
enum ResourceKind : int32_t {
  RESOURCE_KIND_UNKNOWN = 0,
  RESOURCE_KIND_JPEG = 3,
  RESOURCE_KIND_GIF = 4,
  RESOURCE_KIND_PNG = 5,
  RESOURCE_KIND_BMP = 6,
};

// An item loaded for reading: either a shared view of the mapped file (loose
// items and stored members that need no conversion) or a buffer of the pool.
class ResourceHandle {
 public:
  ResourceHandle() = default;
  ~ResourceHandle() { Release(); }
  ResourceHandle(const ResourceHandle&) = delete;
  ResourceHandle& operator=(const ResourceHandle&) = delete;

  // Loads the item; with convert set, JPEG, GIF and PNG arrive as a BMP and
  // BMP data is copied into the pool. 1 on success; on failure the handle is
  // empty (0).
  int Open(MemoryPool* pool, const char* name, int convert = 1);
  void Release();
  // For BMP data: the information header, the pixels and their byte count;
  // null for other data or when the file header points outside the data.
  const void* GetBmpBits(const uint8_t** pixels, int32_t* pixelBytes) const;

  MemoryPool* pool = nullptr;
  int32_t size = 0;
  int32_t kind = 0;
  const void* data = nullptr;
  ResourceItem* item = nullptr;  // the item whose view data shares

 private:
  void* owned_ = nullptr;        // data when it is a pool buffer
  bool ownedFromFilm_ = false;   // that buffer goes with the FILM pool at unmount
  uint32_t generation_ = 0;      // the mount the shared item belongs to
};

// The lock record of a critical section: it holds the section it entered
// (or none) so that every exit path leaves it with one call.
struct CriticalSectionLock {
  std::recursive_mutex* section = nullptr;
};
void ReleaseCriticalSectionLock(CriticalSectionLock* lock);

// Where the manager's messages (refused names, damaged archives) go; null
// restores the default, the error stream.
using ResourceMessageHandler = void (*)(const char* text);
void SetResourceMessageHandler(ResourceMessageHandler handler);

int MountResources(const char* pattern);
int MountResourceFolder(const char* pattern);
int UnmountAllResources();
int ResourcesMounted();

ResourceItem* FindResourceItem(ResourceQuery* query);
// Number of items in the index.
size_t ResourceItemCount();

void* LoadResource(const char* name, int32_t* outSize, MemoryPool* pool, int convert);
// The names of the archives whose members are mounted ("fonts.sqi,
// world.sqi"), in name order; "none" when there is none. For messages that
// must say where an item was looked for.
std::string MountedArchiveNames();
// 1 when an archive of the name (any letter case) has members mounted.
int ArchiveMounted(const char* archive);
// The start-up's check of an archive the game needs: when it is not
// mounted, one message names it with what is lost without it
// ("Archive not found: tables.sqi (...)"); 1 when it is missing.
int ReportMissingArchive(const char* archive, const char* without);
// 1 when an item of the name is mounted (whether or not it can be read),
// with its expanded byte count in size when that is not null.
int ResourceExists(const char* name, uint32_t* size = nullptr);

int GetResourceItemPath(const ResourceItem* item, char* destination, size_t size);
// 0 not found, 3 found under the path itself or the program folder, 5 found
// on a disc. Outputs hold at least FILE_PATH_MAX bytes.
int ResolveDataPath(const char* path, char* outFolder, char* outName);

void* CompressBuffer(const void* data, int32_t length, int32_t* outLength, int binary, MemoryPool* pool);
void* ExpandBuffer(const void* data, int32_t length, int32_t size, MemoryPool* pool);

int32_t SniffImageKind(const void* data, size_t size);
// JPEG, GIF and PNG data to a new BMP buffer of the pool (size in *outSize);
// BMP data comes back as it is; null on failure.
void* ConvertImageToBmp(const void* data, int32_t size, MemoryPool* pool, int32_t* outSize);
