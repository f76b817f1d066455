// A combinational decoder whose long always_comb block holds one malformed statement near its end.
module decoder (
    input  logic [4:0] sel,
    input  logic       en,
    output logic [31:0] y,
    output logic        any
);
  always_comb begin
    y = '0;
    any = 1'b0;
    if (en && sel == 5'd0) y[0] = 1'b1;
    if (en && sel == 5'd1) y[1] = 1'b1;
    if (en && sel == 5'd2) y[2] = 1'b1;
    if (en && sel == 5'd3) y[3] = 1'b1;
    if (en && sel == 5'd4) y[4] = 1'b1;
    if (en && sel == 5'd5) y[5] = 1'b1;
    if (en && sel == 5'd6) y[6] = 1'b1;
    if (en && sel == 5'd7) y[7] = 1'b1;
    if (en && sel == 5'd8) y[8] = 1'b1;
    if (en && sel == 5'd9) y[9] = 1'b1;
    if (en && sel == 5'd10) y[10] = 1'b1;
    if (en && sel == 5'd11) y[11] = 1'b1;
    if (en && sel == 5'd12) y[12] = 1'b1;
    if (en && sel == 5'd13) y[13] = 1'b1;
    if (en && sel == 5'd14) y[14] = 1'b1;
    if (en && sel == 5'd15) y[15] = 1'b1;
    if (en && sel == 5'd16) y[16] = 1'b1;
    if (en && sel == 5'd17) y[17] = 1'b1;
    if (en && sel == 5'd18) y[18] = 1'b1;
    if (en && sel == 5'd19) y[19] = 1'b1;
    if (en && sel == 5'd20) y[20] = 1'b1;
    if (en && sel == 5'd21) y[21] = 1'b1;
    if (en && sel == 5'd22) y[22] = 1'b1;
    if (en && sel == 5'd23) y[23] = 1'b1;
    if (en && sel == 5'd24) y[24] = 1'b1;
    if (en && sel == 5'd25) y[25] = 1'b1;
    if (en && sel == 5'd26) y[26] = 1'b1;
    if (en && sel == 5'd27) y[27] = 1'b1;
    if (en && sel == 5'd28) y[28] = 1'b1;
    if (en && sel == 5'd29) y[29] = 1'b1;
    if (en && sel == 5'd30) y[30] = 1'b1;
    if (en && sel == 5'd31) y[31] = 1'b1;
    any = |y;
    if (any) y = y & ~(y - 32'd1) @ 1;
  end
endmodule
