#include <gtest/gtest.h>
TEST(BdapeekPty, Pending) {}
