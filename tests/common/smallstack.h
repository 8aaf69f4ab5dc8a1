// Runs code on a thread with a small stack, so that code which recursed once per level of
// its input would overflow it on the deep inputs the tests use.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

namespace frondel::testing_util {

// Runs f on a thread with a 256 KiB stack and waits for it.
inline void onSmallStack(const std::function<void()>& f) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    auto body = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&t, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
}

}  // namespace frondel::testing_util
