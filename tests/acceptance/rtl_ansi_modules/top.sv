// A small datapath: a register file, an ALU and a wrapper tying them together.
module regfile #(
    parameter int WIDTH = 8,
    parameter int DEPTH = 4,
    parameter type addr_t = logic [1:0]
) (
    input  logic             clk,
    input  logic             rst_n,
    input  logic             we,
    input  addr_t            waddr,
    input  addr_t            raddr,
    input  logic [WIDTH-1:0] wdata,
    output logic [WIDTH-1:0] rdata
);
  logic [WIDTH-1:0] mem[DEPTH];

  always_ff @(posedge clk or negedge rst_n) begin
    if (!rst_n) begin
      for (int i = 0; i < DEPTH; i++) mem[i] <= '0;
    end else if (we) begin
      mem[waddr] <= wdata;
    end
  end

  assign rdata = mem[raddr];
endmodule

module alu #(parameter int WIDTH = 8) (
    input  logic [1:0]       op,
    input  logic [WIDTH-1:0] a,
    input  logic [WIDTH-1:0] b,
    input  logic             hold,
    output logic [WIDTH-1:0] y,
    output logic [WIDTH-1:0] held
);
  always_comb begin
    y = '0;
    case (op)
      2'b00: y = a + b;
      2'b01: y = a - b;
      2'b10: y = a & b;
      default: y = a ^ b;
    endcase
  end

  always_latch begin
    if (hold) held <= y;
  end
endmodule

module top #(parameter int W = 8, parameter int LANES = 3) (
    input  logic         clk,
    input  logic         rst_n,
    input  logic         we,
    input  logic [1:0]   waddr,
    input  logic [1:0]   raddr,
    input  logic [1:0]   op,
    input  logic [W-1:0] wdata,
    output logic [W-1:0] result
);
  logic [W-1:0] rdata;
  logic [W-1:0] held;
  logic         hold;
  logic [W-1:0] lane_out[LANES];

  assign hold = ~we;

  // Ordered connections.
  regfile #(W, 4, logic [1:0]) u_rf (clk, rst_n, we, waddr, raddr, wdata, rdata);

  // Named connections, one left empty.
  alu #(.WIDTH(W)) u_alu (
      .op  (op),
      .a   (rdata),
      .b   (wdata),
      .hold(hold),
      .y   (result),
      .held()
  );

  // Implicit .name connections mixed with a named one.
  logic [W-1:0] a, b, y;
  assign a = rdata;
  assign b = wdata;
  alu #(.WIDTH(W)) u_alu_dot (.op, .a, .b, .hold, .y, .held(held));

  // Wildcard connection.
  alu #(.WIDTH(W)) u_alu_star (.*, .y(), .held());

  // Ordered connection with an empty slot.
  regfile #(.WIDTH(W)) u_rf2 (clk, rst_n, 1'b0, , raddr, wdata, );

  genvar g;
  generate
    for (g = 0; g < LANES; g = g + 1) begin : g_lane
      if (g == 0) begin : g_first
        assign lane_out[g] = rdata;
      end else begin : g_rest
        assign lane_out[g] = lane_out[g-1] + W'(g);
      end
    end
  endgenerate

  for (genvar k = 0; k < 2; k++) begin : g_mode
    case (k)
      0: begin : g_zero
        logic [W-1:0] tap;
        assign tap = lane_out[0];
      end
      default: begin : g_other
        logic [W-1:0] tap;
        assign tap = lane_out[LANES-1];
      end
    endcase
  end
endmodule
