// A small disk of its own: a tmpfs mounted over a private directory, which
// needs the right to mount (root in a container that allows it); the test
// is skipped where it cannot be had.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace test_support {

class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/smalldiskXXXXXX";
    dir_ = mkdtemp(tmpl);
    if (mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0) {
      std::filesystem::remove(dir_);
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (!mounted_) return;
    umount2(dir_.c_str(), MNT_DETACH);
    std::filesystem::remove(dir_);
  }
  // Fills the disk to its last byte.
  void fill() {
    const int fd = open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string chunk(512, 'f');
    while (write(fd, chunk.data(), chunk.size()) > 0) {
    }
    while (write(fd, chunk.data(), 1) > 0) {
    }
    close(fd);
  }
  void read_only() {
    ASSERT_EQ(mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  }
  std::filesystem::path dir_;
  bool mounted_ = false;
};

}  // namespace test_support
