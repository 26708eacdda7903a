#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "movie/Movie.h"

namespace movie {
namespace {

struct Slot {
    std::function<void(std::span<std::uint8_t>)> draw;  // empty when pixels hold the frame
    std::vector<std::uint8_t> pixels;
    Palette palette{};
    std::int32_t turn = 0;
};

class BackgroundMovie final : public Movie {
public:
    BackgroundMovie(std::unique_ptr<Movie> movie, int slots)
        : movie_(std::move(movie)), slots_(static_cast<std::size_t>(slots < 1 ? 1 : slots)) {
        for (Slot& slot : slots_) slot.pixels.resize(static_cast<std::size_t>(kFrameWidth * kFrameHeight));
        worker_ = std::thread([this] { Work(); });
    }

    // The frames waiting are written first; a failure now has nobody left to tell.
    ~BackgroundMovie() override { Stop(); }

    void AddFrame(std::span<const std::uint8_t> pixels, const Palette& palette, std::int32_t turn) override {
        Hand(palette, turn, [&](Slot& slot) {
            slot.draw = nullptr;
            slot.pixels.assign(pixels.begin(), pixels.end());
        });
    }

    void AddDrawnFrame(const std::function<void(std::span<std::uint8_t>)>& draw, const Palette& palette,
                       std::int32_t turn) override {
        Hand(palette, turn, [&](Slot& slot) { slot.draw = draw; });
    }

    void ThrowIfFailed() override {
        if (!failed_.load(std::memory_order_relaxed)) return;
        const std::lock_guard lock(mutex_);
        throw MovieError(*failure_);
    }

    void Drain() override { Stop(); }

    void Finish() override {
        Stop();
        if (failure_) throw MovieError(*failure_);
        movie_->Finish();
    }

    std::int64_t Frames() const override { return written_.load(); }
    // Known from the start: read before any frame is handed over.
    std::optional<std::int32_t> LastTurn() const override { return movie_->LastTurn(); }

private:
    template <typename Fill>
    void Hand(const Palette& palette, std::int32_t turn, Fill fill) {
        std::unique_lock lock(mutex_);
        spaceFree_.wait(lock, [&] { return count_ < slots_.size() || failure_; });
        if (failure_) throw MovieError(*failure_);
        // The slot after the last waiting one is the caller's alone until it is counted in.
        Slot& slot = slots_[(head_ + count_) % slots_.size()];
        lock.unlock();
        fill(slot);
        slot.palette = palette;
        slot.turn = turn;
        lock.lock();
        ++count_;
        frameWaiting_.notify_one();
    }

    void Work() {
        // Signals are the run's: its own thread reads them between turns.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock lock(mutex_);
        for (;;) {
            frameWaiting_.wait(lock, [&] { return count_ > 0 || stopping_; });
            if (count_ == 0) return;
            Slot& slot = slots_[head_];
            lock.unlock();
            std::optional<std::string> failure;
            try {
                if (slot.draw) {
                    slot.pixels.resize(static_cast<std::size_t>(kFrameWidth * kFrameHeight));
                    slot.draw(slot.pixels);
                }
                movie_->AddFrame(slot.pixels, slot.palette, slot.turn);
                ++written_;
            } catch (const MovieError& e) {
                failure = e.what();
            } catch (const std::exception& e) {
                failure = std::string("a movie frame cannot be encoded: ") + e.what();
            }
            lock.lock();
            head_ = (head_ + 1) % slots_.size();
            --count_;
            if (failure) {
                // The frames after a failed one are dropped: the movie ends at its last whole frame.
                failure_ = std::move(failure);
                failed_ = true;
                count_ = 0;
                spaceFree_.notify_all();
                return;
            }
            spaceFree_.notify_all();
        }
    }

    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        frameWaiting_.notify_one();
        if (worker_.joinable()) worker_.join();
    }

    std::unique_ptr<Movie> movie_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable frameWaiting_;
    std::condition_variable spaceFree_;
    std::size_t head_ = 0;   // the oldest frame waiting
    std::size_t count_ = 0;  // frames waiting, the one being encoded among them
    bool stopping_ = false;
    std::optional<std::string> failure_;
    std::atomic<bool> failed_{false};
    std::atomic<std::int64_t> written_{0};
    std::thread worker_;  // last: it starts when everything it uses is made
};

}  // namespace

std::unique_ptr<Movie> EncodeInBackground(std::unique_ptr<Movie> movie, int slots) {
    return std::make_unique<BackgroundMovie>(std::move(movie), slots);
}

}  // namespace movie
