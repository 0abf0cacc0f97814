// The picture's pool: blocks that never overlap, a block given back handed out again for the
// next of its size, large blocks straight from upstream and back, and everything given back
// upstream on release() and at the end.
#include "slabpool.h"

#include <QTest>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Upstream that counts what is out and checks each block comes back with its size.
class CountingMemory : public std::pmr::memory_resource {
public:
    std::map<void*, std::size_t> out;
    std::size_t asked = 0; // bytes ever handed out
    bool mismatch = false;

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        void* p = std::pmr::new_delete_resource()->allocate(bytes, alignment);
        out[p] = bytes;
        asked += bytes;
        return p;
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        const auto it = out.find(p);
        if (it == out.end() || it->second != bytes)
            mismatch = true;
        else
            out.erase(it);
        std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override {
        return this == &o;
    }
};

struct Block {
    char* p;
    std::size_t size;
};

} // namespace

class SlabPoolTest : public QObject {
    Q_OBJECT
private slots:
    void blocks_data();
    void blocks();
};

void SlabPoolTest::blocks_data() {
    // Steps: a positive number allocates that many bytes, -k gives back the k-th block still
    // out (counted from 1, oldest first).
    QTest::addColumn<std::vector<int>>("steps");
    const int row80 = 80 * 16 + 16; // a row of 80 cells and its count
    const int large = int(SlabPool::kSlabBytes / 4) + 1;
    QTest::newRow("rows of one size") << std::vector<int>(900, row80);
    QTest::newRow("odd sizes, rounded") << std::vector<int>{1, 3, 17, 33, 15, 16, 31, 1000, 7};
    QTest::newRow("given back and asked again")
        << std::vector<int>{row80, row80, 1040, -1, row80, -2, 1040, -1, -1, row80};
    QTest::newRow("large blocks") << std::vector<int>{large, row80, large * 2, -1, -2, large};
    QTest::newRow("a slab's worth and more")
        << std::vector<int>(3 * SlabPool::kSlabBytes / std::size_t(65536 + 16), 65536 + 16);
}

void SlabPoolTest::blocks() {
    QFETCH(std::vector<int>, steps);
    CountingMemory upstream;
    {
        SlabPool pool(&upstream);
        std::vector<Block> live;
        std::map<std::size_t, std::vector<char*>> freed; // by rounded size
        for (const int step : steps) {
            if (step < 0) {
                const Block b = live[std::size_t(-step - 1)];
                live.erase(live.begin() + (-step - 1));
                pool.deallocate(b.p, b.size, alignof(std::max_align_t));
                freed[(b.size + 15) / 16 * 16].push_back(b.p);
                continue;
            }
            const std::size_t size = std::size_t(step);
            const std::size_t askedBefore = upstream.asked;
            auto* p = static_cast<char*>(pool.allocate(size, alignof(std::max_align_t)));
            QCOMPARE(reinterpret_cast<std::uintptr_t>(p) % 16, std::uintptr_t(0));
            std::fill(p, p + size, char(0x5A)); // the sanitizers see a block too short
            auto& again = freed[(size + 15) / 16 * 16];
            if (!again.empty() && size <= SlabPool::kSlabBytes / 4) {
                // The last block of this size given back is the one handed out, and upstream
                // was not asked.
                QCOMPARE(static_cast<const void*>(p), static_cast<const void*>(again.back()));
                QCOMPARE(upstream.asked, askedBefore);
                again.pop_back();
            } else if (std::find(again.begin(), again.end(), p) != again.end()) {
                again.erase(std::find(again.begin(), again.end(), p));
            }
            for (const Block& b : live)
                QVERIFY2(p + size <= b.p || b.p + b.size <= p, "blocks overlap");
            live.push_back({p, size});
        }
        // What the pool holds is what it took from upstream.
        std::size_t held = 0;
        for (const auto& [p, bytes] : upstream.out)
            held += bytes;
        QCOMPARE(pool.heldBytes(), held);
        QVERIFY(!upstream.mismatch);
        pool.release();
        QVERIFY(upstream.out.empty());
        QCOMPARE(pool.heldBytes(), std::size_t(0));
        // Usable again after a release.
        pool.deallocate(pool.allocate(100, 16), 100, 16);
    }
    QVERIFY(upstream.out.empty()); // the end of the pool gives back the rest
    QVERIFY(!upstream.mismatch);
}

QTEST_APPLESS_MAIN(SlabPoolTest)
#include "slabpool_test.moc"
