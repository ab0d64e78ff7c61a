# Shared by the tree benchmarks (sourced, not run).

# Sets GORVANE to a release build of the command made in build/NAME, unless it is set.
build_gorvane() {
  [[ -z ${GORVANE:-} ]] || return 0
  cmake -S "$repo" -B "$repo/build/$1" -DCMAKE_BUILD_TYPE=Release -DGORVANE_TESTS=OFF >/dev/null
  cmake --build "$repo/build/$1" --target gorvane -j "$(nproc)" >/dev/null
  GORVANE=$repo/build/$1/src/cli/gorvane
}

# Makes DIR/lf, the .c, .cc, .cpp, .h and .hpp files under /usr/include and /usr/src,
# and DIR/crlf, the same in CR LF, once: DIR/.done says they are complete.
make_source_tree() {
  local dir=$1
  [[ ! -f $dir/.done ]] || return 0
  rm -rf "$dir"
  mkdir -p "$dir/lf" "$dir/crlf"
  find /usr/include /usr/src -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) \
    -print0 | tar --null -T - -cf - 2>/dev/null | tar -xf - -C "$dir/lf"
  cp -r "$dir/lf/." "$dir/crlf"
  find "$dir/crlf" -type f -print0 | xargs -0 perl -pi -e 's/(?<!\r)\n/\r\n/'
  touch "$dir/.done"
}
