#!/usr/bin/env python3
"""Writes generated class-heavy testbench code: transaction classes, their drivers, covergroups, a
program with a clocking block, and a module of assertions.

Each group of classes has a base transaction with random fields, constraints and methods, a derived one
that overrides them and calls super, an interface class it implements, a generator class with a
mailbox and a task, and a covergroup over the transaction's fields. The same seed and count always give
the same text.

usage: gen_testbench.py [--classes N] [--seed S] [-o FILE]
"""

import argparse
import random
import sys


def group(r, index):
    n = index
    lo, hi = r.randrange(0, 16), r.randrange(16, 256)
    return f"""interface class printable_{n};
  pure virtual function string describe();
endclass

class txn_{n};
  rand bit [7:0] addr;
  rand bit [31:0] data;
  rand bit [3:0] kind;
  randc bit [1:0] lane;
  int unsigned id;
  static int count = 0;
  constraint c_addr {{ addr inside {{[{lo}:{hi}]}}; }}
  constraint c_kind {{ kind dist {{0 := 4, [1:7] :/ 2, [8:15] := 1}}; }}
  constraint c_order {{ solve kind before data; if (kind == 0) data == 0; else data != 0; }}
  function new(int unsigned id = 0);
    this.id = id;
    count++;
  endfunction
  virtual function bit [31:0] checksum();
    return addr ^ data[7:0] ^ {{4'b0, kind}};
  endfunction
  function void post_randomize();
    id = id + 1;
  endfunction
endclass

class txn_{n}_ext extends txn_{n} implements printable_{n};
  rand bit [7:0] payload [];
  constraint c_size {{ payload.size() inside {{[1:8]}}; foreach (payload[i]) payload[i] != 8'hff; }}
  function new(int unsigned id = 0);
    super.new(id);
  endfunction
  virtual function bit [31:0] checksum();
    bit [31:0] s = super.checksum();
    foreach (payload[i]) s += payload[i];
    return s;
  endfunction
  virtual function string describe();
    return $sformatf("txn %0d addr %0h", id, addr);
  endfunction
endclass

class gen_{n};
  mailbox #(txn_{n}) box;
  int limit = {r.randrange(4, 64)};
  function new(mailbox #(txn_{n}) box);
    this.box = box;
  endfunction
  task run();
    txn_{n}_ext t;
    repeat (limit) begin
      t = new();
      if (!t.randomize() with {{ addr < {hi}; }}) $error("randomize failed");
      box.put(t);
    end
  endtask
endclass

covergroup cg_{n} with function sample(txn_{n} t);
  option.per_instance = 1;
  cp_addr: coverpoint t.addr {{ bins low = {{[0:{lo}]}}; bins high = {{[{hi}:255]}}; bins other = default; }}
  cp_kind: coverpoint t.kind;
  x_addr_kind: cross cp_addr, cp_kind;
endgroup

"""


def program_and_checks():
    return """interface tb_if (input logic clk);
  logic req, gnt;
  logic [7:0] data;
  clocking cb @(posedge clk);
    default input #1step output #2;
    input gnt;
    output req, data;
  endclocking
  modport tb (clocking cb);
endinterface

program automatic tb_prog (tb_if.tb bus);
  initial begin
    repeat (4) @(bus.cb);
    bus.cb.req <= 1'b1;
    @(bus.cb);
    bus.cb.req <= 1'b0;
  end
endprogram

module tb_checks (input logic clk, input logic req, input logic gnt);
  sequence s_req_gnt;
    req ##[1:3] gnt;
  endsequence
  property p_handshake;
    @(posedge clk) disable iff (!req) req |-> s_req_gnt;
  endproperty
  a_handshake: assert property (p_handshake) else $error("no grant");
  c_handshake: cover property (p_handshake);
  always @(posedge clk) begin
    a_now: assert (!(gnt && !req));
    a_final: assert final (req || !gnt);
  end
endmodule

"""


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--classes", type=int, default=100, help="groups of classes")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("-o", "--output", default="-")
    a = p.parse_args(argv)
    r = random.Random(a.seed)
    text = "".join(group(r, i) for i in range(a.classes)) + program_and_checks()
    if a.output == "-":
        sys.stdout.write(text)
    else:
        with open(a.output, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
