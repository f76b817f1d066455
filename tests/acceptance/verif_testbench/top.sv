// Program-based stimulus for a simple request/grant DUT.
interface req_if (input logic clk);
  logic       req;
  logic       gnt;
  logic [7:0] data;
endinterface

class packet;
  rand bit [7:0] payload;
  function new(bit [7:0] p = 0);
    payload = p;
  endfunction
endclass

program automatic tb (req_if bus);

  default clocking cb @(posedge bus.clk);
    default input #1step output #2;
    input  gnt = bus.gnt;
    output req = bus.req;
    output #1 data = bus.data;
  endclocking

  mailbox #(packet) mbx = new(4);
  semaphore         lock = new(1);

  task automatic produce(int n);
    packet p;
    for (int i = 0; i < n; i++) begin
      p = new(i[7:0]);
      mbx.put(p);
    end
  endtask

  task automatic drive_one();
    packet p;
    mbx.get(p);
    lock.get(1);
    cb.req  <= 1'b1;
    cb.data <= p.payload;
    ##1;
    wait (cb.gnt == 1'b1);
    cb.req <= 1'b0;
    ##2;
    lock.put(1);
    $display("[%0t] sent %h", $time, p.payload);
  endtask

  task automatic random_traffic();
    int burst_len;
    randsequence (main)
      main    : setup traffic done;
      setup   : { burst_len = 2; };
      traffic : short := 3 | long := 1;
      short   : { produce(1); drive_one(); };
      long    : repeat (burst_len) one;
      one     : { produce(1); drive_one(); };
      done    : { $display("sequence done"); };
    endsequence
  endtask

  initial begin
    cb.req <= 1'b0;
    ##2;
    fork
      random_traffic();
      begin
        ##50;
        $display("watchdog expired");
      end
    join_any
    disable fork;
    ##1 cb.req <= 1'b0;
    $display("test finished at %0t", $time);
    $finish;
  end

endprogram

module top;
  logic clk = 0;
  always #5 clk = ~clk;

  req_if bus (clk);
  tb     test (bus);

  always @(posedge clk) bus.gnt <= bus.req;
endmodule
