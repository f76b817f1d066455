// The port list of the shared bus, with a stray comma before its last entry.
    input  logic       clk,
    input  logic [7:0] data,,
    output logic       ready
