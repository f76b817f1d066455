// A bus package, a handshake interface with modports and a producer/consumer pair.
package bus_pkg;
  parameter int DATA_W = 16;
  localparam int ID_W = 3;

  typedef enum logic [1:0] {
    IDLE  = 2'b00,
    SEND  = 2'b01,
    WAIT  = 2'b10,
    DONE  = 2'b11
  } state_e;

  typedef struct packed {
    logic [ID_W-1:0]   id;
    logic [DATA_W-1:0] data;
    logic              last;
  } beat_t;

  function automatic logic parity(input beat_t b);
    return ^{b.id, b.data, b.last};
  endfunction

  function automatic beat_t make_beat(input logic [ID_W-1:0] id, input logic [DATA_W-1:0] data);
    beat_t b;
    b.id = id;
    b.data = data;
    b.last = 1'b0;
    return b;
  endfunction

  // Leading zeros of a data word, counted with a while loop.
  function automatic int unsigned leading_zeros(input logic [DATA_W-1:0] data);
    int unsigned n = 0;
    while (n < DATA_W && !data[DATA_W-1-n]) n++;
    return n;
  endfunction

  // Set bits of a data word, counted with a do-while loop.
  function automatic int unsigned ones(input logic [DATA_W-1:0] data);
    int unsigned n = 0;
    int i = 0;
    do begin
      n += data[i];
      i++;
    end while (i < DATA_W);
    return n;
  endfunction
endpackage

interface handshake_if (input logic clk);
  import bus_pkg::*;
  logic  valid;
  logic  ready;
  beat_t beat;

  modport source(output valid, output beat, input ready, input clk);
  modport sink(input valid, input beat, output ready, input clk);

  task automatic wait_cycles(input int n);
    repeat (n) @(posedge clk);
  endtask
endinterface

module producer
  import bus_pkg::*;
(
    handshake_if.source bus,
    input logic         rst_n
);
  state_e state;
  logic [ID_W-1:0] next_id;

  always_ff @(posedge bus.clk or negedge rst_n) begin
    if (!rst_n) begin
      state <= IDLE;
      next_id <= '0;
      bus.valid <= 1'b0;
    end else begin
      unique case (state)
        IDLE: begin
          bus.beat <= make_beat(next_id, DATA_W'(16'hCAFE));
          bus.valid <= 1'b1;
          state <= SEND;
        end
        SEND: if (bus.ready) state <= DONE;
        WAIT: state <= IDLE;
        DONE: begin
          bus.valid <= 1'b0;
          next_id <= next_id + 1'b1;
          state <= WAIT;
        end
      endcase
    end
  end
endmodule

module top (
    input logic clk,
    input logic rst_n,
    output logic err
);
  import bus_pkg::*;

  handshake_if hs (.clk(clk));

  producer u_prod (.bus(hs.source), .rst_n(rst_n));

  assign hs.ready = 1'b1;

  always_comb begin
    err = 1'b0;
    if (hs.valid && parity(hs.beat) !== ^{hs.beat.id, hs.beat.data, hs.beat.last}) err = 1'b1;
  end

  initial begin
    hs.wait_cycles(4);
    $display("state width %0d", $bits(state_e));
  end
endmodule
