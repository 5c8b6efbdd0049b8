// heap.h: the engine's heap functions. Engine code allocates through these so that
// one place decides where memory comes from, and how much freed memory stays resident.
#pragma once
#include <cstddef>

extern "C" {
/// Allocates size bytes; null on failure.
void* heap_malloc(size_t size);
/// Allocates count * size zero-filled bytes; null when the product overflows 32 bits or on failure.
void* heap_calloc(size_t count, size_t size);
/// Resizes a block from heap_malloc; null on failure (the old block stays valid).
void* heap_realloc(void* block, size_t size);
/// Allocates size bytes at a multiple of alignment (a power of two, at least the size of a
/// pointer; size a multiple of it); null on failure. Released by heap_free.
void* heap_aligned_malloc(size_t alignment, size_t size);
/// Releases a block from heap_malloc or heap_aligned_malloc; null is ignored. A large block
/// (HEAP_LARGE_BLOCK and up) may hand a freed peak back to the system (heap_give_back_peak).
void heap_free(void* block);

/// Sets the C library heap's limits for the whole process (start-up, before the first
/// frame): blocks below HEAP_OWN_MAPPING come from the heap and stay there for reuse once
/// freed, so a buffer made and freed each frame (a driver's client arrays, a movie picture, a
/// frame grab, a decoded image) costs no page faults after its first use; a freed top up to
/// HEAP_KEPT_FREE stays (heap_frame_ended may raise that). What else goes back is decided
/// by heap_give_back_peak.
void heap_set_limits(void);
/// Hands the heap's free memory back to the system when more than HEAP_KEPT_FREE bytes
/// have been freed since the last look (a loading peak let go), and only then: the memory a
/// frame frees and takes again stays resident. Costs one walk of the heap's free lists (a
/// few microseconds) plus, when it gives back, the system calls. Any thread.
void heap_give_back_peak(void);
/// Called by the main loop once a frame, once the frame is drawn (main thread only). Every
/// HEAP_LOOK_FRAMES frames it looks for a freed peak (heap_give_back_peak), and at the page
/// faults of the frames since the last look beyond what the heap grew: when they pass
/// HEAP_REFAULTS_A_FRAME a frame, and more than one of those frames faulted that many pages
/// beyond the heap's growth, the frames are taking back memory that the C library handed to
/// the system within the frame (a driver's draw data of more than HEAP_KEPT_FREE, freed and
/// made anew each frame), and the freed top kept at once is raised fourfold, up to
/// HEAP_KEPT_FREE_MOST; a raise that does not cut those faults by a quarter is undone at the
/// next look. A level loaded and let go faults in one frame and raises nothing; where a frame
/// of a look that raises nothing faulted more than HEAP_KEPT_FREE, the heap's free pages go
/// back. A raised top is tried a quarter as high HEAP_TRIAL_FIRST_GAP looks after the raise,
/// for HEAP_TRIAL_LOOKS looks: once its frames have faulted HEAP_REFAULTS_A_FRAME pages more
/// than they did at the raised top it goes back up, and the next trial comes twice as many
/// looks later (HEAP_TRIAL_MOST_GAP at most); a trial that lasts its looks keeps the lower
/// top, and a top still raised is tried lower from there.
void heap_frame_ended(void);
/// The freed top the C library keeps before it trims the heap, as heap_frame_ended last set
/// it (HEAP_KEPT_FREE until the frames' faults raise it); 0 where the C library's heap is not
/// in use (a sanitizer's allocator replaces it).
size_t heap_kept_top(void);
}

/// Blocks from this size up count as large: their frees add up towards a look at the heap.
constexpr size_t HEAP_LARGE_BLOCK = 1024 * 1024;
/// Blocks from this size up get a mapping of their own, which goes back as it is freed
/// (the C library's largest automatic threshold on 64-bit systems).
constexpr size_t HEAP_OWN_MAPPING = 32 * 1024 * 1024;
/// Freed memory that may stay resident for reuse, beyond what was free at the last look; also
/// the freed top the C library keeps before it trims the heap on its own, until the frames'
/// faults raise it (heap_frame_ended).
constexpr size_t HEAP_KEPT_FREE = 16 * 1024 * 1024;
/// The most freed top the C library may keep once the frames' faults raised it.
constexpr size_t HEAP_KEPT_FREE_MOST = 256 * 1024 * 1024;
/// Frames between two looks at the heap: about a second at 60 Hz.
constexpr unsigned HEAP_LOOK_FRAMES = 64;
/// Looks from a raise to the first trial of a lower top, and the most looks between two
/// trials that found the raised top needed (about half a minute at 60 Hz).
constexpr unsigned HEAP_TRIAL_FIRST_GAP = 4;
constexpr unsigned HEAP_TRIAL_MOST_GAP = 32;
/// Looks a trial of a lower kept top lasts unless its frames re-fault.
constexpr unsigned HEAP_TRIAL_LOOKS = 2;
/// Page faults a frame, beyond the heap's growth, from which the frames count as taking back
/// memory handed to the system (1 MB a frame of 4 KB pages).
constexpr unsigned HEAP_REFAULTS_A_FRAME = 256;
