// A scoreboard class whose body is never closed before the package ends.
package sb_pkg;

  class scoreboard;
    int unsigned matches;
    int unsigned mismatches;

    function void compare(int expected, int actual);
      if (expected == actual) matches++;
      else mismatches++;
    endfunction

endpackage
