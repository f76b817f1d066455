// Bus transaction classes for a small memory-mapped agent.
package bus_pkg;

  typedef enum logic [1:0] {READ, WRITE, IDLE} op_e;

  interface class printable;
    pure virtual function string describe();
  endclass

  virtual class base_item implements printable;
    static int unsigned created = 0;
    protected int id;

    function new();
      created++;
      id = created;
    endfunction

    pure virtual function bit check();
    pure virtual function string describe();
  endclass

  class bus_item #(int AW = 16, int DW = 32) extends base_item;
    rand op_e           op;
    rand bit [AW-1:0]   addr;
    rand bit [DW-1:0]   data;
    randc bit [3:0]     tag;
    rand bit [7:0]      len;
    rand bit [DW-1:0]   burst[];

    constraint c_op   { op dist { READ := 4, WRITE := 4, IDLE :/ 1 }; }
    constraint c_addr { addr inside {[16'h0000:16'h0fff], 16'h8000}; }
    constraint c_len  {
      op == IDLE -> len == 0;
      if (op == WRITE) len inside {[1:8]};
      else len <= 4;
      burst.size() == len;
      solve op before len;
    }
    constraint c_burst { foreach (burst[i]) burst[i] != '0; }
    constraint c_soft  { soft data == 32'hdead_beef; }

    covergroup cg_item;
      cp_op   : coverpoint op;
      cp_len  : coverpoint len {
        bins zero      = {0};
        bins short_len = {[1:4]};
        bins long_len  = {[5:8]};
      }
      op_x_len : cross cp_op, cp_len;
    endgroup

    extern function new();
    extern virtual function bit check();
    extern virtual function string describe();
  endclass

  function bus_item::new();
    super.new();
    cg_item = new();
  endfunction

  function bit bus_item::check();
    return (op != IDLE) || (len == 0);
  endfunction

  function string bus_item::describe();
    return $sformatf("#%0d %s addr=%h len=%0d", id, op.name(), addr, len);
  endfunction

  class wide_item extends bus_item #(32, 64);
    rand bit parity;
    constraint c_parity { parity == ^data; }

    function new();
      super.new();
    endfunction

    virtual function string describe();
      return {super.describe(), $sformatf(" parity=%b", parity)};
    endfunction
  endclass

endpackage

module top;
  import bus_pkg::*;

  initial begin
    wide_item w;
    w = new();
    repeat (4) begin
      if (!w.randomize() with { addr < 32'h100; }) $error("randomize failed");
      w.cg_item.sample();
      $display("%s (created %0d)", w.describe(), base_item::created);
    end
  end
endmodule
