// Refinement study of a moving shoreline: Thacker's planar surface rocking in a paraboloid bowl
// (frictionless, exact nonlinear solution), run by kav2d at several resolutions with the step
// halved with the cells, and measured against the exact solution and against the time scheme's
// own planar solution.
//
//   bowl_refinement KAV2D [--cells 50,25,12.5] [--steps 40] [--periods 2] [--cards "CARD v;..."]
//                   [--map HALF] [--trace X,Y,...] [--one-step PHASE] [--records] [--shift E]
//                   [--fixed-step] [--reference-cells K,...] [--reference-size D,...]
//
// --steps is the number of steps a period at the first size of --cells (so that a run of 12.5 m
// alone asks for --steps 160). --one-step runs a single step from the exact state at PHASE (in
// periods; the exact current in the wet cells, given through the initial condition file) and
// prints, by rings of cells counted from the nearest dry cell, the step's largest departure from
// the exact state advanced by the time scheme, then the row along the flow near each shoreline:
// the spatial truncation error of one step, term by term where the shoreline is.
//
// The cards are added after the run's own (advection and mixing off, no friction), so that
// "ADVECTION_SCHEME UPWIND" brings advection back. --map prints, at the record of the largest
// current error, the depths and the current's departure (u - U, v) of the cells within HALF cells
// of the worst one; --trace prints each record's state of the cells nearest the points given.
// --shift sets e (100 m), the planar surface's swing of the shoreline, the current's amplitude
// following it.
//
// Backward Euler does not keep the plane on the bowl (see below: its interior source drives the
// bowl's axisymmetric mode), so the time scheme's planar solution is not its solution of the
// bowl. --reference-cells K runs, for each size, the same bowl at the same step on cells K times
// finer, averages its level and current over the fine cells inside each cell (left out where any
// of them is dry), and prints the current error 3+ inside, the cross-flow (|v - v_ref|) and the
// level RMS against that: the run's spatial error at its step, against backward Euler's own
// solution. --reference-size D does the same with cells of D m for every size. With several
// references each coarser one is also measured against the last (how far from converged it is).
// --fixed-step keeps the step of the first size (--steps a period) at every size, so that the
// figures isolate the spatial error; a run serves every size that asks for it at its step.
//
// The bowl's bed lies h0 (1 - r^2/a^2) below the datum; the exact solution is
//   level = (e h0 / a^2) (2 x cos wt - e cos^2 wt),  u = -e w sin wt,  v = 0,  w^2 = 2 g h0 / a^2
// (W. C. Thacker, "Some exact solutions to the nonlinear shallow-water wave equations", J. Fluid
// Mech. 107, 1981). Any planar surface alpha x + beta with a uniform current U keeps the water
// within a disc of radius a when beta = -alpha^2 a^2 / (4 h0), and the tilt and current obey
// dU/dt = -g alpha, d alpha/dt = (2 h0 / a^2) U; advanced by backward Euler as the model advances
// them, this gives the time scheme's own planar solution, free of spatial error. With
// TEMPORAL_SCHEME THREE-LEVEL among the cards they are advanced, as the model does, by backward
// Euler at the first step and by the three-level derivative from the second on, and the damping
// below is that derivative's.
//
// Printed per resolution, then the observed orders between successive resolutions:
// - the fastest current anywhere and the fastest current of the cells three or more cells inside
//   the shoreline (every cell within two cells of it wet), over the exact amplitude e w, and the
//   largest difference there from the time scheme's planar current, over the same amplitude;
// - the interior cross-flow: the largest |v| of the cells two cells inside the zone the shoreline
//   sweeps, over the amplitude;
// - the largest departure of the interior levels from their best-fitting plane (m);
// - the RMS of the level against the time scheme's planar solution over the cells wet in both (m);
// - the gap between the amplitude factor per period and the time scheme's;
// - the most negative water any active cell holds at the end (its level below the bed, or what a
//   dry cell keeps), m;
// - the front pile: the highest level over the time scheme's plane of a wet cell of the row
//   nearest the centre beside a dry one, over all records, and its largest excess over an eighth
//   of the bed's rise to the dry cell (the wedge a planar bed would hold below the front), m.
// Below each row: where and when the largest current error and cross-flow occur, the same by the
// side of the bowl the cell lies on (front: the quarter the current runs towards; receding: the
// quarter it leaves; flanks: the two quarters where the shore runs along the flow), the range of
// the interior's mean level off the plane over the records (--records prints it record by
// record, with the water the dry cells hold then, spread over the disc), its amplitude at twice
// the rocking's frequency over each period, and the water the dry cells keep at the end (m3);
// then the current error 3+ inside, the cross-flow and the level RMS with the axisymmetric part
// taken out of each record (the interior's level off the plane fitted by p + q r^2, its current
// off the scheme's by c (x, y)), and their orders below the study's; and the largest current
// error of the wet cells by their distance from the nearest dry cell in metres (centre to
// centre, by a chamfer transform of the grid): 50-100, 100-150, 150-250, 250-400 and 400 m or
// more, with their orders below the study's.
//
// What it shows (step halved with the cells, 40 steps a period at 50 m, two periods):
//
// figure at 50, 25, 12.5 m          advection off         ADVECTION_SCHEME UPWIND
//   fastest / amplitude             1.11  1.13  1.20      1.14  1.15  1.08
//   current error 3+ cells inside   0.17  0.31  0.49      0.10  0.11  0.13
//   cross-flow / amplitude          4.0   5.0   6.4 %     3.9   4.0   4.1 %
//   level RMS (m)                   0.026 0.022 0.022     0.024 0.020 0.018
//
// (Advection off, before the cells that wet took the current that fills them and the front's
// limit of the gradient: fastest 1.10 1.39 1.58, current error 0.32 0.61 0.74, cross-flow 5.3 8.3
// 9.5 %, level RMS 0.033 0.033 0.034 m; the fastest cell a thin one of the rim on the flanks that
// wet from rest, x -87.5 y -987.5 at 25 m, t/T 0.725, 0.88 m/s ahead of the scheme's current.
// With the filling current alone: fastest 1.10 1.49 1.78, cross-flow 6.2 11.6 17.6 %; with the
// limit alone 1.10 1.48 1.64. With both, the limit only where the current runs towards the dry
// cell (as on a mesh's squares): 1.10 1.25 1.50, current error 0.24 0.51 0.88, cross-flow 4.5 6.3
// 10.9 %, level RMS 0.027 0.023 0.024 m, a band of cells of the staircase shore near x -880
// y -520 at 12.5 m carrying 1.0-1.4 m/s along it, handed on by each cell that wets to the next;
// so and the filling current weighted by each neighbour's inflow through the face: 1.49 and
// 11.6 % at 12.5 m. With every threshold at 0.01 m the fastest 1.17 1.46 1.69 before, 1.17 1.18
// 1.17 now.)
//
// Without advection the error is not held by a depth: at 50 and 25 m (one period) DRYING_DEPTH
// 0.01 gives a current error of 0.31/0.62 and 0.2 gives 0.38/0.69 against 0.32/0.61, the channel
// depths at 0.01 m or NARROW_CHANNELS ON change nothing. It is held by the momentum of the cells
// the shoreline wets: a dry cell's current is zero, so a cell that wets starts from rest (the
// neighbours' current the wetting gives it only starts the outer iteration), and the water that
// fills it crosses whichever of its faces are wet, along the shore on a staircase. With nothing to
// carry momentum in, the deficit and the cross-flow stay in the cell for good (the pressure
// removes only what diverges), so the band of error is the zone the shoreline sweeps, and its
// cells carry what each wetting left (--trace shows a cell starting 1.3 m/s behind the scheme's
// current and keeping 0.5 m/s of it, with 0.75 m/s across the flow). With advection the water
// brings its current. A cell that wets used to count, besides, as still water as deep as the
// level it followed while dry (often ten times what it kept), which dragged the flow back: with
// the momentum it held (none) the error three cells inside fell from 0.123, 0.120, 0.151 to the
// figures above, the cross-flow from 4.0, 4.4, 5.0 %. It still does not fall with refinement.
// (Without advection the cell is left as it was: holding almost nothing, with no momentum coming
// in, it took the whole push of the slope, and a triangle mesh at 0.01 m thresholds diverged.)
// --trace shows where it comes from: the last wet cell before a dry one feels half the slope (the
// level of its face to the dry cell is its own), and lags while the shoreline stands at a cell's
// edge, longest at the turning points; the water then piles at the shoreline until the dry cell's
// level passes its bed by the drying depth, and the cell wets in a burst. Extrapolating the level
// of that face from the opposite side gives the last wet cell the whole slope but makes the pile
// higher (current error 0.123, 0.108; cross-flow 3.8, 5.0 %): the shoreline moves a whole cell at
// a time whatever the face levels say.
//
// One step from the exact state (--one-step 0.25, advection on; current over the amplitude,
// level in m; ring r: the nearest dry cell r cells away):
//
//   ring          50 m              25 m              12.5 m
//   1     current 0.143 level 0.144  0.108  0.101      0.087  0.078
//   2             0.077       0.032  0.053  0.011      0.039  0.005
//   3             0.018       0.008  0.009  0.002      0.005  0.001
//   8+            0.001       0.003  0.0003 0.0008     0.0001 0.0002
//
// From three cells in the step is exact to its spatial error, falling at first order or better
// (the same at phases 0.125 and 0.375); the whole departure sits in the last two wet cells, and
// the worst of it where the shoreline advances (the last wet cell on the axis 0.07 m too high
// after one step at 50 m, its current 0.09 of the amplitude behind): the face to the dry cell
// carries no water while the shoreline crosses it. Over a run (--trace) the cell at the front
// fills until the level that the dry cell beyond it follows passes that cell's bed by the drying
// depth, at the start of a step; in the meantime its level stands up to 0.19 m (50 m) and 0.14 m
// (25 m) above the plane and the current behind it falls up to 0.3 m/s behind the scheme's, at
// both sizes, and the deficit is carried inwards. Tried against the whole study (current error
// 3+ inside, cross-flow, level RMS at 50, 25, 12.5 m; before: 0.104 0.109 0.129, 3.84 3.87
// 3.68 %, 0.0236 0.0199 0.0182 m), none bringing the order up:
// - the cells the step's own levels wet made wet within the step and the step iterated again
//   (the wetting implicit like the rest): 0.106 0.089 0.110, 3.77 3.87 3.20 %, 0.0206 0.0190
//   0.0179 m, twice the run time; with NARROW_CHANNELS ON 0.091 0.089 at 50, 25 m;
// - a dry cell wetted as soon as a wet neighbour whose current runs towards it stands above the
//   bed of their face by the drying depth: 0.090 0.091 0.108, 3.54 3.77 3.08 %, 0.0207 0.0182
//   0.0172 m, but the damping gap at 12.5 m 0.0030 against 0.0014 and films of -7e-10 m; without
//   the test of the current's direction the receding side kept its thin cells wet (0.089 0.099,
//   cross-flow 4.1 4.2 % at 50, 25 m);
// - the level of a wet cell next to a dry one taken, in the pressure gradient and the face
//   levels, as a partly wet cell over a bed rising towards the dry one holds its water (below
//   its mean depth): 0.105 0.110, RMS 0.0251 0.0205 m; also in the face fluxes' pressure
//   difference the same; unbounded for thin cells, the iteration diverged;
// - the channel depths at the drying depth: the figures unchanged to the bit;
// - DRYING_DEPTH 0.01: 0.095 0.119 0.104, 3.83 4.09 3.18 %, 0.0223 0.0190 0.0143 m;
// - a sub-grid level-volume relation in the cells whose bed rises through their level (Casulli,
//   "A high-resolution wetting and drying algorithm for free-surface hydrodynamics", Int. J.
//   Numer. Meth. Fluids 60, 2009: a planar bed in each cell, the volume the integral of
//   max(0, level - bed), the wet area its derivative, the level following the volume after
//   each correction, the faces' depths from the upwind level at the step's start over the face's
//   own sloping bed; a cell joins once a wet neighbour's level passes its lowest bed by the
//   drying depth). The outer iteration does not converge: a partly wet cell on the receding
//   side empties while its current, which the pressure moves only through the thin face depth,
//   keeps carrying water out; cutting that outflow within the iteration leaves the residual
//   standing (0.05 at 50 m), cutting it in the assembly sets up a two-iteration cycle. Taking the
//   unconverged steps as they stand: one step (rings 1, 2, 3, current) 0.116 0.036 0.033 /
//   0.083 0.025 0.023 / 0.066 0.015 0.014, the front ring's level 0.130 0.070 0.034 m (falling
//   at first order, against 0.144 0.101 0.078), but ring 2's level and ring 3 worse than without;
//   the whole study 0.100 0.097 0.100, 2.91 2.98 2.64 %, 0.041 0.026 0.016 m, damping gap 0.0037
//   0.0022 0.0006, emptied cells' levels down to 0.79 m below their lowest bed. The level RMS
//   then falls (order 0.6, 0.7), the current error three cells inside and the cross-flow do not.
// - water let across the face to a dry cell as a film after each step: from a wet cell whose
//   current runs towards a dry cell over a rising bed, the upwind depth over the face's bed (the
//   mean of the two beds) times that current and the step, into the dry cell's kept water, up to
//   the wedge a planar bed holds below the level (depth d over the face bed, rise R from the face
//   to the far side: d^2 / 2R) and half of what the wet cell holds over the drying depth; the
//   cell still wets by its own rule and starts its storage from what it kept. The front pile
//   falls (0.235 0.116 0.077 m, excess 0.070 0.037 0.036, against 0.224 0.135 0.109 and 0.059
//   0.059 0.072) and so does the one step's front level (ring 1: 0.163 0.071 0.035 m, against
//   0.144 0.101 0.078), but the study: 0.091 0.085 0.113, 4.00 4.01 3.31 %, 0.0227 0.0199
//   0.0183 m. The largest error moves to the receding side (u 0.09 of the amplitude too fast,
//   x 825 and 912.5 m at t/T 0.31-0.33) and to the flanks at 12.5 m: there the thinning shore
//   cell stands 0.05-0.11 m over the plane (its water is the wedge its sloping bed holds, its
//   level that of a flat cell) and the cells behind run down that slope. With the face level of
//   the last wet cell towards the dry one extrapolated from its opposite face as well: 0.086
//   0.086 0.115, 3.92 4.07 3.33 %, 0.0223 0.0202 0.0184 m; with, instead, the face level that a
//   cell two cells in takes towards the shore cell extrapolated from its own opposite face
//   (keeping the shore cell's wedge out of its momentum): 0.110 0.097 at 50, 25 m (one period).
// - the film and the partly wet level together. A wet cell beside a dry one whose bed rises to it
//   by R (the two beds' difference), holding h < R/2 (less than the wedge its sloping bed holds at
//   its flat level), seen in the pressure gradient at the wedge's surface: its level lowered by
//   (sqrt(R/2) - sqrt(h))^2, between the bed of its face to the interior and its flat level. Taken
//   afresh in each outer iteration the run diverged at the 4th step at 50 m; taken from the step's
//   start and held through it (a fixed shift), every run completed. With the film (current error 3+
//   inside, cross-flow, level RMS, fastest): in the wet neighbours' gradient only 0.094 0.087
//   0.115, 3.84 4.01 3.33 %, 0.0232 0.0199 0.0182 m, 1.09 1.10 1.04; in both cells' gradient, the
//   face flux's pressure difference and the face depth 0.088 0.078 0.115, 4.09 3.97 3.31 %, 0.0239
//   0.0204 0.0185 m, 1.09 1.09 1.03 (on the receding side only: 0.087 0.078 0.115). The film's
//   water counted, when its cell wets, at the mean current of its wet neighbours rather than at
//   rest: 0.091 0.085 0.117, 3.80 3.91 3.15 %, 0.0213 0.0191 0.0179 m, 1.13 1.10 1.04; with the
//   level as well 0.088 0.078 0.117, 3.92 3.82 3.12 %, 0.0234 0.0198 0.0182 m; without the level
//   and up to twice the wedge 0.091 0.085 0.118. The level moves the receding side at 50 and 25 m
//   little (0.12-0.14 m/s too fast at x 825, 912.5 m, t/T 0.31-0.33; the band 0.02-0.05 m over the
//   plane up to five cells in at t/T 0.25-0.3); the film's current takes the receding side and
//   flanks at 12.5 m to 0.051, 0.067, leaving the front on the axis (t/T 1.794, x 993.8 m, 0.18 m/s
//   behind): each cell the shoreline wets starts 0.30-0.37 m/s behind, the current of the shore
//   cell it fills from, which stays so while it is the last wet cell (--trace).
// - a cell that wets counting, in its momentum, no water at rest but what it kept (none where the
//   water had not been), its diagonal taken in the form that conserves momentum (the water it holds
//   in the iteration and the water leaving it), not as the least depth (0.05 m) at rest plus the
//   water flowing in. Each cell the shoreline wets then takes the current of the water that fills
//   it (on the axis at 25 m it wet 0.24-0.31 m/s behind the scheme's current, now within 0.03 of
//   it), but the cells behind the shore cell still fall 0.15-0.29 m/s behind while it holds the
//   pile. One period 0.104 0.116 0.116, 3.81 3.43 2.87 % (before 0.104 0.109 0.116, 3.84 3.55
//   3.65 %); two periods 0.104 0.116 0.133, 3.81 3.92 3.11 %, 0.0230 0.0197 0.0180 m. With the
//   film (above) and its water counted at the mean current of the wet neighbours: one period
//   0.091 0.085 0.114, 3.80 3.42 2.43 %; two periods 0.091 0.085 0.116, 3.80 3.92 3.13 %, 0.0213
//   0.0191 0.0179 m, fastest 1.13 1.10 1.04. At 12.5 m the worst cell stays at the front on the
//   axis (t/T 0.769 and 1.794, x 981-994 m, 0.18 m/s behind): --trace shows the last three cells
//   there 0.18-0.37 m/s behind for several steps, the shore cell 0.36-0.37 behind for as long as
//   it is the last wet cell and each cell it fills starting from its current (0.36-0.39 behind),
//   so the lag is the shore cell's, not the wetting's. The pile's excess over the wedge, 0.036 m
//   at 12.5 m with the film, over half the cell's width (the face to the dry cell stands at the
//   cell's own level) is a slope of 0.0014 against the flow, 0.28 m/s over the 8 steps the cell
//   is the last wet one: the lag goes with the excess over the cell size, and the excess does not
//   fall with it. With the earlier wetting above (a dry cell wet once a wet neighbour whose current
//   runs towards it stands the drying depth over their face's bed) the run stopped as "Model is
//   divergent" at 50 m: a cell wet with its level below its bed, holding nothing and with no
//   inflow in the first iteration, took the whole push of its slope. The earlier wetting and the
//   film without the diagonal that conserves momentum: 0.090 0.085, 3.30 3.19 % (one period, 50
//   and 25 m). With the diagonal, the film's limits raised (up to two or four times the wedge,
//   and up to 0.9 of what the shore cell holds over the drying depth): 0.091 0.085 again, the
//   pile's excess at 25 m 0.037 m as before, so neither limit holds the pile;
// - the momentum the advection brings into a cell that wets in the step taken at the normal
//   velocity of the face it crosses (its flux over the face's area; the water leaving the piled
//   shore cell runs faster than the cell's mean) instead of the neighbour's: 0.101 0.111 0.118,
//   3.81 3.52 3.65 % (one period);
// - the correction of the velocity of a wet cell beside a dry one by the gradient of the pressure
//   correction through its faces (the face to the dry cell at the cell's own), as its pressure
//   gradient is taken: the figures unchanged to three places (the correction vanishes as the outer
//   iteration converges, and the converged momentum equation sets the current).
// Where the advection meets a dry cell there is nothing to mend: the face to it carries neither
// flux nor viscosity (flow_wetdry), so its upwind weight is nil and the dry cell's current (zero)
// enters no wet cell's equation; the momentum equation holds the old depth's storage and the
// inflows on its diagonal (the form that conserves momentum where the water balances), so no
// momentum leaves the shore cell with water that does not leave it, and the shallow cells' form
// that conserves momentum (flow_draining_momentum) acts only below the least depth.
// The pile's water let through the face to the dry cell within the level solve (Cartesian grids,
// two time levels): in each outer iteration the face from a wet cell to a dry one, where the
// wet cell's current runs towards it and its level stands over the face's bed, carries the depth
// over that bed times the cell's current normal to the face, as a flux of the iteration's
// continuity; what crossed goes after the step to the water the dry cell keeps (water kept to
// 3e-12 at 50 m). One period, current error 3+ inside, cross-flow, level RMS, then the front pile
// and its excess over the wedge:
//   - alone, the dry cell wetting by its own rule: 0.091 0.085 0.116, 3.84 3.70 2.99 %, 0.0246
//     0.0178 0.0121 m; 0.371 0.134 0.077, excess 0.206 0.049 0.036 m;
//   - the dry cell's level raised to what it keeps, so that it wets once that reaches the drying
//     depth: 0.091 0.085 0.093, 3.72 3.38 2.64 %, 0.0241 0.0173 0.0118 m; excess 0.048 0.038
//     0.061 m; two periods 0.091 0.085 0.104, 3.73 3.92 3.28 %, 0.0207 0.0190 0.0180 m; the
//     telescoping bowl at 0.01 m thresholds with advection then stopped before its end;
//   - and the kept water counted, when the cell wets, at the mean current of its wet neighbours:
//     0.097 0.085 0.126, 3.59 3.24 2.38 %; front pile 0.212 0.161 0.162 m;
//   - or at the current it crossed the face with (the momentum kept with the water): 0.096 0.085
//     0.109, 3.59 3.27 2.40 %;
//   - the momentum kept with the water, the cell wetting by its own rule: 0.091 0.085 0.088, 3.45
//     3.37 2.38 %, 0.0231 0.0168 0.0114 m (by side, current error: front 0.068 0.074 0.088,
//     receding 0.091 0.085 0.044, flanks 0.049 0.052 0.069); two periods 0.091 0.085 0.098, 3.71
//     3.81 3.09 %, 0.0207 0.0186 0.0179 m. The best of the study at 12.5 m, but the order from
//     50 to 25 m stays 0.1 (the receding side's cells running ahead, which no change at the front
//     touches) and the front's own error grows; the level RMS falls at 0.46 from 50 to 25 m
//     (MovingShoreline's test asks 0.5). At 0.01 m thresholds it runs, the water kept to 7e-12.
//     --trace on the axis at 12.5 m (t/T 0.73-0.80): each cell wets 0.21-0.24 m deep, 0.5 m/s
//     behind the scheme's current and 0.05-0.06 m over the plane, and the cells behind stay
//     0.10-0.14 m/s behind. With DRYING_DEPTH 0.01 (other thresholds following): 0.095 0.100
//     0.102, 3.28 3.15 2.36 %, the front 0.070 0.077 0.078 (without the change 0.069 0.119
//     0.104), the receding side's 0.095 0.100 0.102 then the largest;
//   - and the face's depth taken over the surface of the wedge that the dry cell's kept water
//     makes on its bed (rising from the face's bed to the cell's centre), so that no more crosses
//     than the wedge below the wet cell's level: 0.092 0.094 0.105, 3.57 3.28 2.35 % (the front
//     0.092 0.094 0.105).
//   The fixed step moves from the shore cell's pile to the cell that wets: a flat cell wets with
//   its level at its bed and the drying depth or more, while the plane there stands near its bed,
//   and that height over a cell's width pushes back on the water behind as the pile did (g p / U
//   of velocity each wetting, whatever the cell size). Its water is the wedge its sloping bed
//   holds; only a level that follows the volume over that bed (the sub-grid relation above) takes
//   the step away, and that relation failed to converge where a partly wet cell empties, on the
//   receding side. On the advancing side the cells the face flux fills only take in water, so a
//   sub-grid relation for them alone would not meet that failure.
//   Tried on that best variant (the momentum kept with the water), one period (current error 3+
//   inside, cross-flow, level RMS at 50, 25, 12.5 m; by side, current error, front / receding;
//   before 0.091 0.085 0.088, 3.45 3.37 2.38 %, 0.0231 0.0168 0.0114 m; front 0.068 0.074 0.088,
//   receding 0.091 0.085 0.044):
//   - the dry cell the face flux fills, while it stays dry, at the level of the water it keeps held
//     as a wedge over its bed rising from the face it fills through (R the rise over the cell, d
//     what it keeps: the face's bed plus sqrt(2 R d), its bed plus d once d reaches R/2), so that
//     it wets when that surface passes its bed by the drying depth: 0.091 0.085 0.093, 3.49 3.39
//     2.38 %, 0.0223 0.0168 0.0114 m; front 0.076 0.078 0.093; the front pile's excess at 50 m
//     falls from 0.203 to 0.009 m, at 12.5 m it rises (0.048 m). Two periods 0.091 0.085 0.102,
//     3.49 3.88 3.12 %, 0.0194 0.0186 0.0178 m (before 0.091 0.085 0.098, 3.71 3.81 3.09 %);
//   - with the face flux's depth taken over that surface as well: 0.091 0.098 0.100, 3.41 3.32
//     2.35 %;
//   - the sub-grid relation for those cells (Casulli's, above, on that wedge): the cell wets once
//     what it keeps reaches the drying depth, at the wedge's surface (about 0.28 m below its bed
//     at 50 m), and from then on its continuity counts the water below its level over the wedge
//     (the wetted fraction of its area its storage coefficient) until the water covers its bed,
//     when it is a flat cell again; a cell that dries keeps what the wedge holds. Every run
//     completes (the cells only fill), but the study: 0.091 0.085 0.107, 3.70 3.42
//     2.38 %, 0.0235 0.0171 0.0114 m; front 0.081 0.083 0.107; two periods 0.091 0.085 0.107,
//     3.70 3.94 3.11 %, 0.0203 0.0189 0.0177 m. --trace on the axis at 12.5 m (t/T 0.70-0.79):
//     the cells now wet holding 0.06-0.10 m (0.21-0.24 before) at 0.35-0.50 m/s against the
//     scheme's 1.41-1.43, and take five or six steps to come within 0.3 of it; the cell three in
//     is 0.17 m/s behind at t/T 0.762. The water is the wedge's, so a cell's level stands below
//     its bed (down to 0.26 m at 50 m, the study's least water; 0.34 m in MovingShoreline's
//     Cartesian and telescoping bowls, whose count of water over flat cells then misses 2.9e-4
//     of the bowl's at 50 m); the telescoping bowl at 0.01 m thresholds with advection stopped
//     before its end;
//   - that relation with the cell wetting only once the wedge's surface passes its bed by the
//     drying depth: 0.091 0.085 0.093, 3.54 3.44 2.37 %, 0.0224 0.0169 0.0114 m; front 0.071 0.078
//     0.093; two periods 0.091 0.085 0.108, 3.54 3.86 3.12 %, 0.0198 0.0186 0.0178 m;
//   - the relation (wetting at the drying depth) with the face level of the wet cell towards the
//     cell the face flux fills taken at the wedge's surface (no higher than its own): 0.101 0.093
//     0.107, 3.80 3.54 2.41 %, 0.0258 0.0179 0.0117 m; front 0.101 0.093 0.107.
//   None gives the current error 3+ inside an order (at best 0.10 and -0.13); the receding side
//   holds 50 and 25 m at 0.091 and 0.085 whatever the front does, and at 12.5 m the front's own
//   error rises as the cells wet earlier or lower (the wetted cell then holding less water to
//   carry the current in).
// Nor is the pile's excess the drying depth (front pile columns, one period at 50, 25 m):
//
//   DRYING_DEPTH (other thresholds following)  0.005        0.02         0.05         0.2
//   pile excess over the wedge (m)             0.183 0.088  0.180 0.084  0.059 0.059  0.028 0.132
//   current error 3+ inside                    0.095 0.120  0.116 0.118  0.104 0.109  0.102 0.165
//
// and at 25 m with 80, 160, 320 steps a period the excess grows (0.059 0.103 0.128 m) while the
// error does not follow it (0.109 0.092 0.104).
// The pile at the front does not shrink with the cells as the wedge of water it holds back
// would (an eighth of the cell's rise: 0.15, 0.08, 0.04 m): it stands 0.19, 0.14, 0.08 m above
// the plane at 50, 25, 12.5 m, so that the slope it adds grows (0.004, 0.006, 0.007).
//
// Where the error sits, by side (two periods; current error 3+ inside, then cross-flow):
//
//   side        50 m            25 m            12.5 m
//   front       0.104 3.43 %    0.109 3.69 %    0.129 3.68 %
//   receding    0.091 2.96 %    0.085 3.55 %    0.124 3.65 %
//   flanks      0.048 3.84 %    0.055 3.87 %    0.083 3.20 %
//
// The largest current error is at the front on the axis at every size (t/T 0.250 at 50 and 25 m,
// x -875 and -937.5 m; t/T 1.800 at 12.5 m, x 993.8 m), the current 0.16-0.20 m/s behind; at
// 12.5 m the receding side follows close (t/T 1.562, x -931 y -444 m, 0.18 m/s along the shore).
// The flanks hold the smallest current error at every size. At the front (--trace at 25 m on the
// axis) a cell recovers within two steps of wetting (0.31, 0.07, 0.05 m/s behind the scheme's
// current) and falls behind again whenever the cell in front of it holds the pile: 0.15 m/s at
// t/T 0.188 (its own level then 0.10 m over the plane), 0.16-0.17 m/s at t/T 0.237-0.250 while
// the cell ahead stands 0.135 m over the plane against its own 0.045 (0.09 m over 25 m: it fell
// 0.086 m/s further behind in that step); it counts as three cells inside in the step the next cell
// wets. On the receding side the cells run ahead away from the shore (25 m, t/T 0.325: 0.11, 0.16,
// 0.31 m/s at x 887.5, 912.5, 937.5), the band standing 0.02-0.04 m over the plane and rising
// towards the shore, the thinning last cell 0.05-0.12 m (its water the wedge of its sloping bed,
// its level a flat cell's); the current runs from the shore there, and the advection carries that
// inward. The cross-flow is no local flow of the shore: at the flank (x 12.5, y -837.5 to -987.5 at
// 25 m) the whole column runs towards the shore at 0.04-0.08 m/s at t/T 1.0-1.09, every level
// 0.02-0.06 m below the plane, the current across swinging with a period of about 0.55 T (-0.028,
// +0.046, -0.059, +0.058, -0.050 m/s at t/T 0.55, 0.80, 1.08, 1.35, 1.60). The interior's mean
// level off the plane swings at twice the rocking's frequency, -0.016 to +0.015, -0.015 to +0.009,
// -0.013 to +0.005 m, and 0.013 m at that frequency within 850 m of the centre needs 0.05 m/s
// through its rim: the cross-flow. Twice the rocking's frequency is the bowl's own axisymmetric
// mode's (the quadrupole's, 1.41 times it, is near), so the shoreline's errors at that frequency
// (both ends of the axis hold water back: the front's pile, the receding side's thinning cells)
// drive it near resonance; a reading: backward Euler's damping of that mode falls with the step as
// the forcing falls with the cells, and its amplitude stays. The dry cells keep 6028, 11432, 15519
// m3 at the end (0.002, 0.004, 0.005 m over the disc), the low side of the mean level. Of the
// wettings in two periods (402, 2120, 10760) 68, 228, 1898 came one step after the cell dried,
// a cell that wetted ending its first step below the drying depth (0.03-0.05 m) and drying again;
// at 12.5 m two in three of them on the flanks. Tried against the whole study:
// - a wet cell that took in water over the last step (net inflow through its faces) not dried by
//   the drying depth while it holds water: the re-wettings at 25 m fall from 228 to 96, the study
//   stands (0.104 0.110 0.128, 3.84 3.90 3.70 %, 0.0236 0.0200 0.0182 m);
// - the water a dry cell keeps run down, at the start of each step, into its wet face neighbours
//   whose level stands below its own, shared equally, as their old level: 0.104 0.110 0.115,
//   3.84 4.12 4.07 %, 0.0241 0.0199 0.0149 m (level order 0.28, 0.41), the fastest 1.13 1.16
//   1.18; the water lands on the thinning cell of the receding side, whose error at 25 m rises
//   from 0.085 to 0.110;
// - at 50 and 25 m only: the velocity of a Cartesian cell not held within its faces' normal
//   velocities: 0.106 0.108, 4.41 4.13 %, 0.0235 0.0196 m; the momentum brought in from a
//   neighbour shallower than 0.25 m (1 m) taken at the cell's own current: 0.104 (0.104),
//   3.74 (3.58) % at 50 m, and at 25 m the step diverged.
//
// The swing of the interior's mean level (amplitude at twice the rocking's frequency, periods 1 and
// 2, mm; rows the step, columns the cells):
//
//   step (s)    50 m        25 m        12.5 m
//   10          12.9 11.3   10.2  8.8   diverges at the 8th step
//   5            9.8 15.6    7.2 11.7    6.3 10.0
//   2.5          6.7 15.7    4.0 10.0    3.3  8.2
//   1.25         6.2 16.8    2.2  7.7
//
// Over six periods it dies away with the rocking (50 m: 12.9 11.3 5.0 1.8 0.8 0.5; 25 m: 7.2 11.7
// 10.0 7.2 4.8 3.1), its ratio per period from the third on (0.36-0.44 and 0.65-0.72) near that of
// the current's square under backward Euler (0.37 and 0.61). It does not follow the drying depth
// nor the water the dry cells keep: DRYING_DEPTH 0.01, 0.02, 0.1 give 12.9 11.2, 13.0 11.3, 11.8
// 11.1 at 50 m and 8.1 12.2, 7.9 12.1, 5.8 10.9 at 25 m, the dry cells then keeping 0.1 to 9.4 mm
// over the disc. It goes about with the square of the current: e 50 m gives 2.5 2.0 (50 m) and
// 1.1 2.1 (25 m), e 25 m 0.2 0.5 and 0.1 0.4. Its first period falls with the step at any size,
// towards about 1.1 mm a second of step as the cells shrink (the step's own part); at 50 m a part
// of the cells' adds to it when the step is short. The dry cells' water is no forcing of it: it
// builds up over the first half period (the receding side's cells drying with up to the drying
// depth) and then stays (0.1-0.3 mm over the disc at twice the rocking's frequency); it follows the
// step more than the cells (25 m: 2.4, 3.6, 4.8, 5.7 mm over the disc with steps of 10,
// 5, 2.5, 1.25 s; 50 m: 1.9, 4.1, 6.0 with 10, 5, 1.25 s), towards the drying depth over the swept
// crescent (about 4e5 m2).
//
// What drives the swing is backward Euler itself: within the wet interior a step of the planar
// solution raises the level uniformly by dt^2 (2 h0 / a^2) U^2 / 2 over the plane whose constant
// term keeps the volume (the flux's depth is the new level's; the volume asks for the mean of the
// two tilts): 0.0031, 0.00077, 0.00019 m at phase 0.25 against the one step's 0.0028, 0.00076,
// 0.00020 m from eight cells in (--one-step 0.25; 0.0004, 0.00006, 0.00001 at phase 0, where U is
// nil). The run keeps its volume, so the water added must leave where the shoreline is: a source at
// twice the rocking's frequency, exactly resonant with the bowl's axisymmetric mode, which backward
// Euler damps at a rate that falls with the step (sigma^2 dt / 2, sigma = 2 w). The response,
// forcing over damping, stands at 3 U^2 / 16 g at the centre (47 mm) whatever the step, and takes
// 0.5, 1, 2 periods to build at 50, 25, 12.5 m. That mode alone, driven by that source spread over
// the disc and taken out at the rim, stepped by backward Euler, gives swings of 6.7 6.2, 4.1 6.4,
// 2.2 4.7 mm (the study's three sizes), 5.2 4.8, 2.6 5.5, 1.5 3.6 (25 m, steps 10, 2.5, 1.25 s) and
// 1.3 1.2, 0.7 1.1 at e 50 m: the measured ones are 1.5 to 2 times these, with the same pattern.
// Its level RMS alone is 7.8, 8.2, 6.5 mm (4.2 at 6.25 m): orders -0.08 and 0.33, 0.63 beyond. So
// the level RMS over two periods against the planar solution cannot fall at order 0.5 between 50
// and 12.5 m whatever the shoreline does, by this estimate; over one period, before the mode
// builds, it does (0.0269 0.0183 0.0121 m, orders 0.56 0.60). Nor is the mode all: with the
// axisymmetric part taken out of every record the study gives 0.090 0.102 0.124, 3.78 3.35 3.53 %,
// 0.0190 0.0130 0.0135 m (level RMS orders 0.55, -0.06): the mode holds the level RMS between 50
// and 25 m and little of the cross-flow, and at 12.5 m what is left, the shoreline's, does not fall
// either (its level RMS over one period falls: 0.0222 0.0137 0.0091 m, orders 0.70 0.59; what stops
// it at 12.5 m grows in the second period). Over one period the cross-flow stays (3.84 3.55 3.65
// %), at 12.5 m on the receding side's staircase (t/T 1.0, x -744 y 456 m), and so does the current
// error 3+ inside (0.104 0.109 0.116): at 12.5 m at t/T 0.938, x 906 y -494 m, where the shore runs
// across the grid's diagonal, a band of six cells along it runs 0.13-0.28 of the amplitude behind,
// mostly along the shore. --trace there (12.5 m, x 893.8 to 931.2 along the diagonal, t/T
// 0.80-0.96, U about 0.5 m/s) shows each cell wetting 0.35-0.57 m/s behind in x and 0.16-0.31 m/s
// in -y (along the shore, away from the axis), every 15-25 s as the front advances a cell, and
// keeping 0.15-0.21 m/s of it 30-40 s later: the deficit each wetting leaves stays for a time, not
// for a number of cells, so a band of fixed width in metres holds it and the cells three in lie
// within it the more, the finer the cells. USE_WALL_FRICTION_TERMS OFF changes the study by 1e-4 at
// most (50, 25 m).
//
// Tried, besides:
// - the face depths of the continuity at the mean of the step's two levels (a change of the time
//   scheme for every run, as a test only): the one step's interior rise goes (0.00017, 0.00003,
//   0.00001 m) but the interior current then departs 0.010-0.017 of the amplitude in one step, the
//   damping gap trebles (0.037 at 50 m) and the swing stays (12.6 10.3 at 50 m, 11.5 16.0 at 25 m;
//   level RMS 0.039 0.053 m): no test of the reading;
// - TEMPORAL_SCHEME THREE-LEVEL (advection on; figures against the three-level planar solution;
//   one period): the outer iterations stop at their 20th at the 6th step at 50 m with the pressure
//   residual at 1.2e-4 (HYDRO_MAX_ITER 100 runs it); the three-level step needs them whatever the
//   shore: on examples/basin, no cell wetting, 16.4 a step against 6.7 with two levels. A cell
//   dry at the older level took the level it followed there (below its bed) for the water it
//   held; since it holds what it kept, the fastest current at 50, 25 m (HYDRO_MAX_ITER 100) went
//   from 1.32 1.52 to 1.20 1.13 of the amplitude, the current error 3+ inside from 0.151 0.139 to
//   0.132 0.116, the level RMS from 0.0445 0.0227 to 0.0381 0.0169 m. Left: a cell that runs dry
//   leaves the step with the trend of its last wet step, which the three-level derivative of the
//   wet cells still counts, so the water is not kept (examples/inlet with THREE-LEVEL: 0.63 % of
//   it over a tide, two levels 4e-5 %), and the derivative's extrapolation takes draining cells
//   below their beds with no outflow left to cut (cells dry with -0.024 m at 50 m).
// - a cell that wets counted, in its momentum's storage, as water as deep as the level it followed
//   while dry moving at the mean current of its wet neighbours at the old level (those holding
//   0.05 m or more; as the triangles do without advection), so as to start at the current around
//   it: 0.114 0.114, 3.85 3.92 %, 0.0236 0.0198 m at 50, 25 m (without the axisymmetric part
//   0.100 0.107, 3.80 3.18 %, 0.0192 0.0129 m).
//
// The current error by distance from the shoreline in metres (ADVECTION_SCHEME UPWIND; 50, 25,
// 12.5 m, then the orders between them):
//
//   from the shore   one period: 50 25 12.5 m, orders   two periods: 50 25 12.5 m, orders
//   50-100 m         0.425 0.153 0.085   1.47  0.85      0.425 0.153 0.090   1.47  0.77
//   100-150 m        0.198 0.063 0.043   1.64  0.57      0.198 0.063 0.061   1.64  0.06
//   150-250 m        0.104 0.050 0.034   1.06  0.53      0.104 0.051 0.053   1.02 -0.06
//   250-400 m        0.069 0.036 0.030   0.96  0.24      0.069 0.042 0.046   0.74 -0.15
//   400+ m           0.049 0.031 0.027   0.65  0.19      0.049 0.036 0.041   0.46 -0.18
//
// At a fixed distance from the shore the front's error does fall with the cells: over one period
// at order 0.5 or more up to 250 m in. The current error 3+ inside does not, because it is taken
// 150, 75 and 37.5 m from the shore, each size deeper into a band of fixed width in metres (at
// 12.5 m it lies below the first band, and is 0.129). Along the axis at t/T 1.8 (--trace) the
// departure u - U at x 625, 825, 925, 975 m is -0.038 -0.042 -0.044, -0.022 -0.057 -0.058,
// +0.025 -0.071 -0.074, +0.025 -0.137 -0.096 m/s at 50, 25, 12.5 m: the same profile in metres
// at 25 and 12.5 m. Over the second period the error beyond 100 m stops falling between 25 and
// 12.5 m: with the same step the two sizes give the same (beyond 400 m, two periods, steps of 5
// and 2.5 s: 0.036 0.041 at 25 m, 0.038 0.041 at 12.5 m; 25 m with 1.25 s 0.042; 50 m with 10,
// 5, 2.5 s 0.049 0.050 0.052). The front's own band, on the contrary, is best near the study's
// ratio of step to cell (50-100 m from the shore: 50 m with 10, 5, 2.5 s 0.425 0.625 0.776; 25 m
// with 10, 5, 2.5, 1.25 s 0.329 0.153 0.143 0.189; 12.5 m with 5, 2.5 s 0.115 0.090). What
// stands beyond 100 m is the bowl's axisymmetric mode that backward Euler drives (above): at t/T
// 1.8 the current departs by c (x, y) with c about -5e-5 /s (v at y -175 to -925 m +0.007 to
// +0.046 m/s at 12.5 m), and the mode at the 47 mm the source reaches at the centre carries c up
// to w 0.047 / h0 = 5.9e-5 /s, 0.034 of the amplitude at 900 m from the centre; the centre's own
// departure grows as the step shrinks (25 m, t/T 1.8: -0.015 -0.025 -0.038 m/s with 80, 160, 320
// steps). That mode alone leaves about 0.035 near the shore at 12.5 m of the 0.052 that order
// 0.5 from 50 m (0.104) asks there, whatever the shoreline does; over one period the far field
// stands at 0.03. Taken out (the study's fit of c (x, y)), the front's own error three cells in is
// still 0.090 0.102 0.124.
//
// What holds the cells three in, at the front on the axis (t/T 1.70-1.85, --trace): a cell wets
// 0.58-0.60 m/s behind the scheme's current at 12.5 m (0.24-0.36 at 25 m), is 0.27 and 0.17
// behind one and two steps later, and then holds 0.11-0.16 at 12.5 m for 20 steps and more; at
// 25 m it comes back to within 0.03 and falls 0.13-0.17 behind again each time the cell ahead of
// it holds the pile (0.085-0.11 m over the plane). The pile comes from the wetting: a dry cell
// takes the level of its wet neighbour and wets at the start of a step once that stands the
// drying depth over its bed; at 25 m in one period (1206 wettings) 120 wet with less than 0.06 m,
// 436 with 0.06-0.1, 620 with 0.1-0.25 and 30 with more, the wet neighbour then standing 0.34-0.57
// m over the bed of their face with no water crossing it. NARROW_CHANNELS ON (the channel rules
// left out) gives the same figures to three places at 50 and 25 m (0.134 against 0.129 at
// 12.5 m): the channel rules do not hold the front. A step twice as long at 12.5 m (80 a period)
// gives 0.157, 0.115 at 50-100 m: the lag after each wetting lasts steps, not seconds.
// Tried with advection, one at a time, against the whole study (current error 3+ inside,
// cross-flow at 50, 25, 12.5 m; before: 0.104 0.109 0.129, 3.84 3.87 3.68 %):
// - a cell that wets counting, in its momentum's storage, the water it holds in the iteration at
//   the current of the water that fills it (flow_wetting_storage, as without advection): 0.110
//   0.110 0.133, 3.86 3.89 3.60 %;
// - the front's limit of the gradient (flow_front_gradient, as without advection): 0.112 0.123
//   0.134, 3.86 3.89 3.24 %;
// - the depth of a face beside a cell with a dry face neighbour taken upwind (the upwind cell's
//   level over the face's bed, by the sign of the face's flux): 0.096 0.100 0.117, 3.82 3.93
//   3.25 %, level RMS 0.0231 0.0196 0.0178 m: a tenth off at every size, the order unchanged
//   (one period 0.096 0.100 0.106; 50-100 m from the shore 0.431 0.160 0.073 over one period,
//   0.431 0.160 0.086 over two, beyond 400 m 0.050 0.035 0.040);
// - the velocity of a Cartesian cell not held within its faces' normal velocities: 0.106 0.108
//   0.126, 4.42 4.10 3.85 %.
//
// What makes the receding side's cells run ahead (one period, ADVECTION_SCHEME UPWIND; a probe,
// not kept, printed each step's momentum terms of the row nearest the axis, the equation closing
// to 1e-12 m/s; base 0.104 0.109 0.116, 3.84 3.55 3.65 %, 0.0269 0.0183 0.0121 m, fastest 1.125
// 1.102 1.035; receding side 0.091 0.085 0.114). Each cell's step u - u1 split into the
// scheme's planar part (the centre's push), the rest of its pressure push (its gradient's departure
// from the centre's), the storage counting the old depth against the pressure's new one (the
// momentum form that conserves it: h1 (u - u1) / dt = -g h dz/dx + inflows (u_k - u) / A), the
// upwind advection, and the correction a cell takes at the least depth. Summed over the receding
// half (t/T 0-0.5, the +x shore) by the cell's place counted from the last wet one (1, the
// thinning cell), in m/s, + towards the shore (holding back), - away (running ahead); 50 / 25 /
// 12.5 m:
//   - cell 2, the pressure's push beyond the plane's: -0.87 / -1.05 / -0.83 (4.4, 5.2, 4.2 mm/s2
//     over the half: not falling with the cells); its advection, from the thinning cell that the
//     least depth stops: +0.21 / +0.25 / +0.39; net -0.57 / -0.62 / -0.21;
//   - cell 3, the advection from cell 2: -0.22 / -0.30 / -0.10; its own pressure beyond the plane
//     -0.04 / +0.004 / -0.06; cells 4-8 the advection again, falling inward (25 m: -0.13 -0.06
//     -0.04 -0.03 -0.02);
//   - old against new depth in the storage: +0.001 to +0.013 a cell from cell 2 in (small);
//   - the thinning cell's own pressure -0.32 / -0.66 / -0.62, and its current stopped as it reaches
//     the least depth (+4.6 / +8.5 / +15.3, the cell then drying): it holds cell 2 back through
//     the advection, it does not drive it.
// So the term is the pressure gradient of the cell next to the thinning one, whose outer face takes
// half the thinning cell's level; the upwind advection carries what it adds inward. The thinning
// cell stands over the line of the interior's levels (cells 8-10) by 0.056 / 0.051 / 0.013 m on
// the mean (largest 0.26 / 0.19 / 0.09 m); half of that over the next cell's width, g times it
// over the half period, is 1.1 / 2.0 / 1.0 m/s, the size of that cell's push. Of the excess, the
// flat cell's level over its wedge of water (the surface its water would have over its sloping
// bed stands -0.039 / +0.011 / +0.006 m over the line) is 0.094 / 0.040 / 0.007 m: R (1 - f)^2 / 2,
// up to R / 2 as the cell empties (R the bed's rise across the cell, 1.2 / 0.6 / 0.3 m; f its wet
// fraction, 0.29 / 0.41 / 0.58 when it dries at 0.05 m), falling faster than the cells as the
// drying depth cuts the thin wedge short; the rest, water standing over the line at 25 and
// 12.5 m, is a slope over half a cell that does not fall. No fixed depth, then, but a fixed slope.
// At 25 m, DRYING_DEPTH 0.02 / 0.05 / 0.1 gives cell 2's push -1.19 / -1.05 / -0.64, cell 3's
// advection -0.37 / -0.30 / -0.09, the thinning cell 0.038 / 0.051 / 0.020 m over the line (the
// current error 3+ inside 0.118 / 0.109 / 0.126, on the receding side 0.100 / 0.085 / 0.087). At
// 12.5 m the receding side's worst (t/T 0.556, x -931 y -469) is no running ahead: it carries
// v -0.14 m/s along the staircase shore from the advance before, already at the turn (t/T 0.5).
// Tried on that reading, one period (current error 3+ inside, cross-flow, level RMS at 50, 25,
// 12.5 m; receding side's current error):
// - the gradient of a wet cell beside a thinning one (wet, with a dry face neighbour whose bed
//   stands R over its own, holding less than R / 2) taken one-sided from the interior, the
//   thinning cell's level left out of it (Cartesian cells with one face each way): 0.103 0.111
//   0.136, 4.04 3.51 3.98 %, 0.0290 0.0193 0.0125 m, fastest 1.01 1.07 1.03; receding 0.103 0.094
//   0.136; the front pile 0.349 0.184 0.082 m (0.224 0.135 0.086). At 25 m cell 2's push falls
//   from -1.05 to -0.34, but cell 3 takes -0.21 and the thinning cell stands 0.072 m over the line
//   (0.051): that push is what drains the thinning cell, and without it the water stands and the
//   excess moves a cell in (as the wedge level in the neighbours' gradient above). Beside any
//   wet cell with a dry neighbour: 0.109 0.097 0.161, 4.03 3.53 4.49 %;
// - a thinning cell dried at the start of a step once it holds less than R / 8 (the shoreline
//   within its inner half) while its current runs away from a dry neighbour that once held water
//   (R that neighbour's bed over its own), keeping its water as a dry cell does: 0.104 0.114
//   0.116, 3.78 3.56 3.65 %, 0.0264 0.0181 0.0121 m, fastest 1.13 1.09 1.04; receding 0.084
//   0.077 0.114 (12.5 m untouched: R / 8 under the drying depth),
//   but the front at 25 m 0.114 (t/T 0.8). Below R / 4 (50, 25 m): 0.115 0.132, receding 0.076
//   0.073, the dry cells keeping 34481 and 31001 m3 at the end (6338 and 10772), the front 0.115
//   0.132;
// - the same with the water handed, with its momentum, to the wet face neighbour its current runs
//   to (least water -2e-16 m): below R / 8 0.104 0.109, receding 0.089 0.084; below R / 4 0.104
//   0.109, receding 0.100 0.094 (50, 25 m). So the earlier drying gained by taking water out of
//   the flow, not by ending the thin wedge.
//   None brings the current error 3+ inside or the cross-flow to an order; the receding side would
//   need the thinning cell's water drained at the wedge's rate with its level at the wedge's
//   surface (the sub-grid relation above, which did not converge where such a cell empties).
//
// Against backward Euler's own solution of the bowl (--reference-cells 2: the same step on cells
// half the size; current error 3+ inside, cross-flow, level RMS in m):
//
//   ADVECTION_SCHEME UPWIND       50 m                 25 m                 12.5 m
//   step halved, one period       0.043 0.015 0.0085   0.059 0.013 0.0043   0.081 0.013 0.0027
//   step halved, two periods      0.043 0.015 0.0083   0.059 0.013 0.0042   0.081 0.013 0.0024
//   step 2.5 s, one period        0.082 0.026 0.0147   0.077 0.014 0.0057   0.081 0.013 0.0027
//   step 2.5 s, two periods       0.091 0.028 0.0170   0.077 0.014 0.0057   0.081 0.013 0.0024
//   advection off, one period, step halved:
//                                 0.082 0.021 0.0093   0.136 0.019 0.0053   0.336 0.020 0.0041
//   advection off, one period, step 2.5 s:
//                                 0.124 0.037 0.0166   0.164 0.032 0.0066   0.336 0.020 0.0041
//   advection off, two periods, step halved:
//                                 0.082 0.021 0.0091   0.136 0.019 0.0052   0.336 0.020 0.0038
//
// With advection the level falls at about first order (orders 0.98 0.67, 0.97 0.84 with the step
// halved; 1.38 1.08, 1.59 1.26 with it fixed; without advection 0.80 0.38, 0.81 0.45 halved, 1.32
// 0.69 fixed): what held it against the planar solution is the scheme's own axisymmetric mode,
// which the reference shares. The current error 3+ inside does not fall (orders -0.46 -0.46 with
// the step halved, 0.08 -0.08 and 0.24 -0.08 with it fixed; without advection -0.74 -1.30 and -0.41
// -1.04), nor the cross-flow beyond 25 m with advection (0.21 -0.04 and 0.21 -0.06 halved, 0.86
// 0.13 and 0.98 0.12 fixed; without advection 0.08 -0.08 halved, 0.23 0.63 fixed). The largest
// current error against the reference sits on the axis at the edge of the band three cells in, near
// the shore (one period; 50 m: t/T 0.650, x -925, on the receding side; 25 m: t/T 0.400, x -1012.5,
// and 12.5 m: t/T 0.412, x -1043.8, at the advancing front), the run's current behind the
// reference's by 0.067, 0.092, 0.128 m/s: the wetting's lag, which lasts a time rather than a
// number of cells. Against a 6.25 m run at the same 2.5 s step the orders are 0.29 -0.04 (current),
// 0.79 0.51 (cross-flow), 1.39 1.06 (level) over one period, but the 12.5 m figure is then low by
// the reference's own error: the 12.5 m run differs from it on the 25 m cells by 0.023, 0.011,
// 0.0017 m, against the 25 m run's 0.079, 0.019, 0.0056. With --reference-cells 2,3 (step halved,
// one period) the two references differ by 0.028 0.037 (current), 0.005 0.007 (cross-flow), 0.0026
// 0.0020 m (level) at 50, 25 m: near the level's first order, not converged in the current. A
// reference four times finer at the halved step (12.5 m at 10 s) diverges at the 8th step with
// advection or without; three times finer (0.6 s of step a metre of cell) runs.
#include <fmt/format.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "flow/flow_case.h"
#include "support/stored_dataset.h"
#include "support/temp_dir.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGrav = 9.81;
constexpr std::array<double, 5> kBandEdges{50.0, 100.0, 150.0, 250.0, 400.0};

struct Bowl {
  double a = 1000.0;
  double e = 100.0;
  double period = 400.0;
  double side = 2400.0;  // the grid's square side (m)
  double dx = 50.0;
  int steps_per_period = 40;
  int periods = 2;
  double phase = 0.0;  // of the start, in periods
  int nsteps = 0;      // steps to run, when not whole periods
  // TEMPORAL_SCHEME THREE-LEVEL among the cards: from the second step on the time derivative
  // (1.5 f' - 2 f + 0.5 f_) / dt instead of backward Euler's.
  bool three_levels = false;
  // The time derivative's coefficients of the new, old and older level at a step after the first.
  double ca() const { return three_levels ? 1.5 : 1.0; }
  double cb() const { return three_levels ? 2.0 : 1.0; }
  double cc() const { return three_levels ? 0.5 : 0.0; }
  int n() const { return static_cast<int>(std::lround(side / dx)); }
  double omega() const { return 2.0 * kPi / period; }
  double h0() const { return omega() * omega() * a * a / (2.0 * kGrav); }
  double dt() const { return period / steps_per_period; }
  int steps() const { return nsteps > 0 ? nsteps : steps_per_period * periods; }
  double xc(int i) const { return (i - 0.5 * (n() + 1)) * dx; }
  double bed(double x, double y) const { return -h0() * (1.0 - (x * x + y * y) / (a * a)); }
  double speed() const { return e * omega(); }
  // The exact tilt and current at the start.
  double alpha0() const { return 2.0 * e * h0() / (a * a) * std::cos(phase * 2.0 * kPi); }
  double U0() const { return -e * omega() * std::sin(phase * 2.0 * kPi); }
  // The time scheme's amplitude factor over one period; with three levels, of y' = i w y the
  // root z of (ca - i w dt) z^2 - cb z + cc = 0 nearer one, to the power of the steps a period.
  double scheme_factor() const {
    const double wdt = omega() * dt();
    if (!three_levels) return std::pow(1.0 + wdt * wdt, -0.5 * steps_per_period);
    const std::complex<double> A(ca(), -wdt);
    const std::complex<double> root = std::sqrt(cb() * cb() - 4.0 * A * cc());
    const double z =
        std::max(std::abs((cb() + root) / (2.0 * A)), std::abs((cb() - root) / (2.0 * A)));
    return std::pow(z, steps_per_period);
  }
};

// The run's departure from a finer run of the same bowl at the same step, on the run's cells:
// the largest current error 3+ inside and cross-flow (|v - v_ref|) over the amplitude, and the
// level's RMS over the cells wet in both.
struct Against {
  double current_error = 0.0;
  double cross_flow = 0.0;
  double sq = 0.0, count = 0.0;
  std::string where;  // the cell and time of the largest current error
  double level_rms() const { return std::sqrt(sq / std::max(count, 1.0)); }
};

// A finer run's fields, record by record, averaged over the fine cells inside each cell of the
// run's grid (NaN where any of them is dry).
struct Reference {
  double dx = 0.0;  // its cells (m)
  double seconds = 0.0;
  std::vector<std::vector<double>> z, u, v;
};

struct Figures {
  double fastest = 0.0;         // anywhere
  std::string fastest_at;       // its cell, time and state
  double fastest_inside = 0.0;  // three or more cells inside the shoreline
  double current_error = 0.0;   // there, off the time scheme's planar current
  std::string where;            // the cell, time and state of the largest current error
  std::string map;              // the cells around it at that record (with --map)
  double cross_flow = 0.0;
  std::string cross_where;  // the cell, time and state of the largest cross-flow
  // By the shoreline's side nearest the cell (the one the current runs towards, the one it
  // leaves, the flanks where the shore runs along it): the largest current error 3+ inside and
  // cross-flow, and where and when.
  std::array<double, 3> side_error{}, side_cross{};
  std::array<std::string, 3> side_error_at, side_cross_at;
  double plane_departure = 0.0;
  double level_rms = 0.0;
  // The same three with the axisymmetric part taken out of each record: the best fit of the
  // interior's level off the plane by p + q r^2 and of its current off the scheme's by c (x, y).
  double current_error_sym = 0.0;
  double cross_flow_sym = 0.0;
  double level_rms_sym = 0.0;
  double damping_gap = 0.0;
  double least_water = 0.0;
  double mean_high = 0.0;  // the interior's mean level off the plane, highest and lowest
  double mean_low = 0.0;
  double kept = 0.0;  // the water dry cells keep at the end (m3)
  // The interior's mean level off the plane at twice the rocking's frequency: its amplitude over
  // each period (m).
  std::vector<double> swing;
  double pile = 0.0;         // the front's highest level over the plane, on the axis
  double pile_excess = 0.0;  // its largest excess over an eighth of its bed rise to the dry cell
  // The largest current error (off the scheme's planar current, over the amplitude) of the wet
  // cells by their distance from the nearest dry cell, centre to centre, in metres: from each
  // of kBandEdges to the next (the last open).
  std::array<double, 5> band_error{};
  double seconds = 0.0;
  // Against each reference (backward Euler's own solution of the bowl at the same step, from
  // finer cells), and each coarser reference against the finest.
  std::vector<Against> against, reference_gap;
};

int run(const std::string& cmd) {
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Writes the case of the bowl into t and runs kav2d on it; returns the run's seconds.
double run_bowl(const Bowl& b, const std::string& kav2d, const std::string& extra_cards,
                const kav::testing::TempDir& t) {
  const int n = b.n();
  t.write("case.cart", kav::test::cart_grid(n, n, b.dx, b.dx, [&](int i, int j) {
            return -b.bed(b.xc(i), b.xc(j));
          }));
  // The exact level where it lies above the bed, the bed where it does not; with a phase, also
  // the exact current in the wet cells.
  std::string ic = fmt::format(
      "DATASET\nOBJTYPE \"mesh2d\"\nBEGSCL\nND {0}\nNC {0}\nNAME \"Water_Elevation\"\n"
      "TIMEUNITS hours\nTS 0 0.0\n",
      n * n);
  const double alpha0 = b.alpha0();
  const double U0 = b.U0();
  std::string icv = fmt::format(
      "DATASET\nOBJTYPE \"mesh2d\"\nBEGVEC\nND {0}\nNC {0}\nNAME \"Current_Velocity\"\n"
      "TIMEUNITS hours\nTS 0 0.0\n",
      n * n);
  std::string flags;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const double x = b.xc(i), y = b.xc(j);
      const double plane = alpha0 * x - alpha0 * alpha0 * b.a * b.a / (4.0 * b.h0());
      ic += fmt::format("{:.17g}\n", std::max(plane, b.bed(x, y)));
      flags += plane > b.bed(x, y) ? "1\n" : "0\n";
      icv += fmt::format("{:.17g} 0\n", plane > b.bed(x, y) ? U0 : 0.0);
    }
  // The current's activity flags mark the wet cells, which take it.
  icv.replace(icv.find("TS 0 0.0\n"), 9, "TS 1 0.0\n" + flags);
  t.write("bowl.dat", ic + "ENDDS\n" + (b.phase > 0.0 ? icv + "ENDDS\n" : std::string()));
  const double end = b.steps() * b.dt();
  std::string cards = extra_cards;
  std::replace(cards.begin(), cards.end(), ';', '\n');
  t.write("case.kvcards",
          fmt::format("GRID_FILE case.cart\nHYDRO_TIMESTEP {} sec\nSIMULATION_DURATION {} hrs\n"
                      "RAMP_DURATION 0.0 days\nTURBULENCE_MODEL CONSTANT\n"
                      "EDDY_VISCOSITY_CONSTANT 0.0\nUSE_ADVECTION_TERMS OFF\n"
                      "USE_MIXING_TERMS OFF\nBOTTOM_FRICTION_COEF_CONSTANT 0.0\n"
                      "VARIABLE_TIMESTEP OFF\n{}\nINITIAL_CONDITION_FILE bowl.dat\n"
                      "TIME_LIST_1 1 0.0 {} {} sec\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
                      "HOT_START_TIME {:.6f} hrs\nEND_PARAMETERS\n",
                      b.dt(), end / 3600.0, cards, end, b.dt(), (end - 0.5 * b.dt()) / 3600.0));
  const auto start = std::chrono::steady_clock::now();
  if (run(kav2d + " " + t.file("case.kvcards") + " < /dev/null > " + t.file("screen.txt") +
          " 2>&1") != 0) {
    std::fprintf(stderr, "kav2d failed:\n%s\n",
                 kav::testing::read_file(t.file("screen.txt")).c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The runs made, by cell size and steps a period: a reference at the same step serves every
// size that asks for it, and a size's own run serves as another's reference.
struct Runs {
  struct Run {
    std::unique_ptr<kav::testing::TempDir> dir;
    double seconds = 0.0;
  };
  std::map<std::pair<double, int>, Run> made;
  const Run& of(const Bowl& b, const std::string& kav2d, const std::string& cards) {
    Run& r = made[{b.dx, b.steps_per_period}];
    if (!r.dir) {
      r.dir = std::make_unique<kav::testing::TempDir>();
      r.seconds = run_bowl(b, kav2d, cards, *r.dir);
    }
    return r;
  }
};

// The fields of the run of fine (cells fine.dx) averaged over each cell of b's grid.
Reference coarsened(const Bowl& b, const Bowl& fine, const Runs::Run& run) {
  Reference r;
  r.dx = fine.dx;
  r.seconds = run.seconds;
  const int n = b.n(), nf = fine.n(), k = nf / n;
  const std::string file = run.dir->file("case_sol.h5");
  using namespace kav;
  kora_id f = -1, gz = -1, gv = -1;
  kr_status st = 0;
  if (kr_open_file(file, true, f, st) < 0 ||
      kr_open_group(f, "Simulation/Water_Elevation", gz, st) < 0 ||
      kr_open_group(f, "Simulation/Current_Velocity", gv, st) < 0) {
    std::fprintf(stderr, "cannot read the fields of the run at %g m cells in %s\n", fine.dx,
                 file.c_str());
    std::exit(1);
  }
  int nt = 0, nt_v = 0;
  kr_get_dataset_num_times(gz, nt, st);
  kr_get_dataset_num_times(gv, nt_v, st);
  nt = std::min(nt, nt_v);
  const size_t cells = static_cast<size_t>(nf) * nf;
  std::vector<double> zf(cells), uvf(2 * cells);
  const double share = 1.0 / (k * k);
  for (int t = 1; t <= nt; ++t) {
    kr_read_scalar_values_timestep(gz, t, static_cast<int>(cells), zf.data(), st);
    kr_read_vector_values_timestep(gv, t, static_cast<int>(cells), 2, uvf.data(), st);
    std::vector<double> z(static_cast<size_t>(n) * n), u(z.size()), v(z.size());
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const size_t c = static_cast<size_t>((j - 1) * n + i - 1);
        for (int jj = (j - 1) * k; jj < j * k; ++jj)
          for (int ii = (i - 1) * k; ii < i * k; ++ii) {
            const size_t q = static_cast<size_t>(jj) * nf + ii;
            const double dry = zf[q] > -998.0 ? 0.0 : std::nan("");
            z[c] += share * zf[q] + dry;
            u[c] += share * uvf[2 * q];
            v[c] += share * uvf[2 * q + 1];
          }
      }
    r.z.push_back(std::move(z));
    r.u.push_back(std::move(u));
    r.v.push_back(std::move(v));
  }
  kr_close_group(gz, st);
  kr_close_group(gv, st);
  kr_close_file(f, st);
  return r;
}

Figures study(const Bowl& b, const kav::testing::TempDir& t, double seconds, int map_half,
              const std::vector<double>& trace, bool records, const std::vector<Reference>& refs) {
  const int n = b.n();
  Figures f;
  f.seconds = seconds;
  f.against.resize(refs.size());
  f.reference_gap.resize(refs.empty() ? 0 : refs.size() - 1);
  const double alpha0 = b.alpha0();
  const double U0 = b.U0();
  const auto wse = kav::testing::read_stored(t.file("case_sol.h5"), "Simulation/Water_Elevation");
  const auto vel =
      kav::testing::read_stored(t.file("case_sol.h5"), "Simulation/Current_Velocity", true);
  const size_t nrec = std::min(wse.rows.size(), vel.rows.size());
  for (const auto& r : refs)
    if (r.z.size() != nrec) {
      std::fprintf(stderr, "the run at %g m cells holds %zu records, the reference at %g m %zu\n",
                   b.dx, nrec, r.dx, r.z.size());
      std::exit(1);
    }
  auto cell = [&](int i, int j) { return static_cast<size_t>((j - 1) * n + i - 1); };
  auto inside = [&](int i, int j) { return std::hypot(b.xc(i), b.xc(j)) < b.a - b.e - 2.0 * b.dx; };

  // The time scheme's planar solution: backward Euler on the tilt and the current, or from the
  // second step on the three-level derivative.
  double alpha = alpha0, U = U0;
  double alpha_old = alpha0, U_old = U0;
  const double k2 = 2.0 * b.h0() / (b.a * b.a);
  const double dt = b.dt();
  double sq = 0.0, sq_sym = 0.0, count = 0.0;
  std::vector<double> amplitude;
  double held0 = 0.0;            // the water the wet cells hold at the start (m3)
  std::vector<double> mean_off;  // the interior's mean level off the plane, by record
  for (size_t k = 0; k < nrec; ++k) {
    if (k > 0) {
      // a U' - (b U - c U_) = -g dt alpha', a alpha' - (b alpha - c alpha_) = k2 dt U'.
      const bool three = k > 1 && b.three_levels;
      const double ca = three ? b.ca() : 1.0;
      const double rU = three ? b.cb() * U - b.cc() * U_old : U;
      const double rA = three ? b.cb() * alpha - b.cc() * alpha_old : alpha;
      const double Un = (ca * rU - kGrav * dt * rA) / (ca * ca + kGrav * dt * k2 * dt);
      alpha_old = alpha;
      U_old = U;
      alpha = (rA + k2 * dt * Un) / ca;
      U = Un;
    }
    const double beta = -alpha * alpha * b.a * b.a / (4.0 * b.h0());
    const auto& z = wse.rows[k];
    const auto& uv = vel.rows[k];
    auto wet = [&](int i, int j) {
      return i >= 1 && j >= 1 && i <= n && j <= n && z[cell(i, j)] > -998.0;
    };
    for (size_t m = 0; m + 1 < trace.size(); m += 2) {
      // The cell whose centre lies nearest the point asked for.
      const int i =
          std::clamp(static_cast<int>(std::lround(trace[m] / b.dx + 0.5 * (n + 1))), 1, n);
      const int j =
          std::clamp(static_cast<int>(std::lround(trace[m + 1] / b.dx + 0.5 * (n + 1))), 1, n);
      const size_t c = cell(i, j);
      const double x = b.xc(i), y = b.xc(j);
      std::printf(
          "  trace (%.1f, %.1f) t/T %.3f: %s depth %.3f u %+.3f v %+.3f U %+.3f level-plane "
          "%+.4f\n",
          x, y, k * dt / b.period, wet(i, j) ? "wet" : "dry", wet(i, j) ? z[c] - b.bed(x, y) : 0.0,
          uv[2 * c], uv[2 * c + 1], U, wet(i, j) ? z[c] - (alpha * x + beta) : 0.0);
    }
    // The axisymmetric part of the record, fitted over the interior.
    double sym_p = 0.0, sym_q = 0.0, sym_c = 0.0;
    {
      double s0 = 0.0, s1 = 0.0, s2 = 0.0, t0 = 0.0, t1 = 0.0, rr = 0.0, ru = 0.0;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          if (!inside(i, j) || !wet(i, j)) continue;
          const size_t c = cell(i, j);
          const double x = b.xc(i), y = b.xc(j), r2 = x * x + y * y;
          const double d = z[c] - (alpha * x + beta);
          s0 += 1.0;
          s1 += r2;
          s2 += r2 * r2;
          t0 += d;
          t1 += d * r2;
          rr += r2;
          ru += (uv[2 * c] - U) * x + uv[2 * c + 1] * y;
        }
      const double det = s0 * s2 - s1 * s1;
      if (det > 0.0) {
        sym_p = (t0 * s2 - t1 * s1) / det;
        sym_q = (s0 * t1 - s1 * t0) / det;
      }
      if (rr > 0.0) sym_c = ru / rr;
    }
    {
      // Each wet cell's distance from the nearest dry cell (m), by a chamfer transform over
      // the grid (steps of 1 and the square root of 2 cells), two passes.
      const double diag = std::sqrt(2.0);
      std::vector<double> dist(static_cast<size_t>(n) * n, 1e30);
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
          if (!wet(i, j)) dist[cell(i, j)] = 0.0;
      auto relax = [&](int i, int j, int di, int dj, double w) {
        const int ii = i + di, jj = j + dj;
        if (ii < 1 || jj < 1 || ii > n || jj > n) return;
        dist[cell(i, j)] = std::min(dist[cell(i, j)], dist[cell(ii, jj)] + w);
      };
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          relax(i, j, -1, 0, 1.0);
          relax(i, j, 0, -1, 1.0);
          relax(i, j, -1, -1, diag);
          relax(i, j, 1, -1, diag);
        }
      for (int j = n; j >= 1; --j)
        for (int i = n; i >= 1; --i) {
          relax(i, j, 1, 0, 1.0);
          relax(i, j, 0, 1, 1.0);
          relax(i, j, 1, 1, diag);
          relax(i, j, -1, 1, diag);
        }
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          const size_t c = cell(i, j);
          const double d = dist[c] * b.dx;
          if (!wet(i, j) || d < kBandEdges[0] - 1e-9) continue;
          size_t band = 0;
          while (band + 1 < kBandEdges.size() && d >= kBandEdges[band + 1] - 1e-9) ++band;
          f.band_error[band] =
              std::max(f.band_error[band], std::hypot(uv[2 * c] - U, uv[2 * c + 1]) / b.speed());
        }
    }
    double sxx = 0.0, sxz = 0.0, sx = 0.0, sz = 0.0, su = 0.0, cnt = 0.0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        if (!wet(i, j)) continue;
        const size_t c = cell(i, j);
        const double x = b.xc(i), y = b.xc(j);
        const double speed = std::hypot(uv[2 * c], uv[2 * c + 1]) / b.speed();
        bool deep = true;
        for (int dj = -2; dj <= 2 && deep; ++dj)
          for (int di = -2; di <= 2 && deep; ++di) deep = wet(i + di, j + dj);
        // 0 front (the current runs towards the nearest shore), 1 receding side, 2 flanks.
        const int side = std::fabs(y) > std::fabs(x) ? 2 : (x * U > 0.0 ? 0 : 1);
        auto state = [&] {
          return fmt::format("t/T {:.3f} x {:.1f} y {:.1f} depth {:.3f} u-U {:+.3f} v {:+.3f}",
                             k * dt / b.period, x, y, z[c] - b.bed(x, y), uv[2 * c] - U,
                             uv[2 * c + 1]);
        };
        if (speed > f.fastest) {
          f.fastest = speed;
          f.fastest_at = state();
        }
        // Against each reference, and each coarser reference against the finest (NaN, where a
        // fine cell is dry, fails every comparison and is left out).
        auto compare = [&](Against& a, double zr, double ur, double vr, const Reference& to) {
          const double dz = zr - to.z[k][c];
          if (!(std::fabs(dz) < 1e30)) return;
          a.sq += dz * dz;
          a.count += 1.0;
          const double err = std::hypot(ur - to.u[k][c], vr - to.v[k][c]) / b.speed();
          if (deep && err > a.current_error) {
            a.current_error = err;
            a.where =
                fmt::format("t/T {:.3f} x {:.1f} y {:.1f}, u-u_ref {:+.3f} v-v_ref {:+.3f} m/s",
                            k * dt / b.period, x, y, ur - to.u[k][c], vr - to.v[k][c]);
          }
          if (inside(i, j))
            a.cross_flow = std::max(a.cross_flow, std::fabs(vr - to.v[k][c]) / b.speed());
        };
        for (size_t m = 0; m < refs.size(); ++m) {
          compare(f.against[m], z[c], uv[2 * c], uv[2 * c + 1], refs[m]);
          if (m + 1 < refs.size())
            compare(f.reference_gap[m], refs[m].z[k][c], refs[m].u[k][c], refs[m].v[k][c],
                    refs.back());
        }
        if (deep) {
          f.fastest_inside = std::max(f.fastest_inside, speed);
          const double err = std::hypot(uv[2 * c] - U, uv[2 * c + 1]) / b.speed();
          f.current_error_sym = std::max(
              f.current_error_sym,
              std::hypot(uv[2 * c] - U - sym_c * x, uv[2 * c + 1] - sym_c * y) / b.speed());
          if (err > f.side_error[side]) {
            f.side_error[side] = err;
            f.side_error_at[side] = state();
          }
          if (err > f.current_error) {
            f.current_error = err;
            if (map_half > 0) {
              // Rows from north to south: depth (m), then the current's departure (u - U, v)
              // over the amplitude; dry cells shown as dots.
              f.map.clear();
              for (int jj = j + map_half; jj >= j - map_half; --jj) {
                std::string a, c;
                for (int ii = i - map_half; ii <= i + map_half; ++ii) {
                  if (!wet(ii, jj)) {
                    a += "      .";
                    c += "           .";
                    continue;
                  }
                  const size_t q = cell(ii, jj);
                  a += fmt::format(" {:6.2f}", z[q] - b.bed(b.xc(ii), b.xc(jj)));
                  c += fmt::format(" {:+5.2f},{:+5.2f}", (uv[2 * q] - U) / b.speed(),
                                   uv[2 * q + 1] / b.speed());
                }
                f.map += a + "\n" + c + "\n";
              }
            }
            f.where = fmt::format(
                "record {} (t/T {:.3f}) at x {:.1f} y {:.1f}: depth {:.3f} m, u {:.3f} v {:.3f}, "
                "scheme's U {:.3f} (m/s)",
                k, k * dt / b.period, x, y, z[c] - b.bed(x, y), uv[2 * c], uv[2 * c + 1], U);
          }
        }
        const double planar = alpha * x + beta;
        if (planar > b.bed(x, y)) {
          sq += (z[c] - planar) * (z[c] - planar);
          const double off = z[c] - planar - sym_p - sym_q * (x * x + y * y);
          sq_sym += off * off;
          count += 1.0;
        }
        if (!inside(i, j)) continue;
        const double cross = std::fabs(uv[2 * c + 1]) / b.speed();
        f.cross_flow_sym =
            std::max(f.cross_flow_sym, std::fabs(uv[2 * c + 1] - sym_c * y) / b.speed());
        if (cross > f.cross_flow) f.cross_where = state();
        f.cross_flow = std::max(f.cross_flow, cross);
        if (cross > f.side_cross[side]) {
          f.side_cross[side] = cross;
          f.side_cross_at[side] = state();
        }
        sxx += x * x;
        sxz += x * z[c];
        sx += x;
        sz += z[c];
        su += uv[2 * c];
        cnt += 1.0;
      }
    {
      // The front along the axis: a wet cell of the row nearest the centre beside a dry one.
      const int jr = n / 2 + 1;
      for (int i = 2; i < n; ++i) {
        if (!wet(i, jr)) continue;
        for (const int d : {-1, 1}) {
          if (wet(i + d, jr)) continue;
          const double x = b.xc(i), y = b.xc(jr);
          const double above = z[cell(i, jr)] - (alpha * x + beta);
          f.pile = std::max(f.pile, above);
          f.pile_excess =
              std::max(f.pile_excess, above - 0.125 * (b.bed(b.xc(i + d), y) - b.bed(x, y)));
        }
      }
    }
    if (b.nsteps > 0 && k + 1 == nrec) {
      // The step's departure from the scheme's plane by rings: ring r holds the wet cells whose
      // nearest dry cell lies r cells away (in the larger of the two directions).
      auto ring = [&](int i, int j) {
        for (int r = 1; r < 8; ++r)
          for (int dj = -r; dj <= r; ++dj)
            for (int di = -r; di <= r; ++di)
              if (!wet(i + di, j + dj)) return r;
        return 8;
      };
      std::array<double, 9> du{}, dv{}, dl{};
      std::array<std::string, 9> at;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          if (!wet(i, j)) continue;
          const size_t c = cell(i, j);
          const int r = ring(i, j);
          const double x = b.xc(i);
          if (std::fabs(uv[2 * c] - U) / b.speed() > du[r])
            at[r] = fmt::format(" (u at x {:.1f} y {:.1f}, depth {:.3f})", x, b.xc(j),
                                z[c] - b.bed(x, b.xc(j)));
          du[r] = std::max(du[r], std::fabs(uv[2 * c] - U) / b.speed());
          dv[r] = std::max(dv[r], std::fabs(uv[2 * c + 1]) / b.speed());
          dl[r] = std::max(dl[r], std::fabs(z[c] - (alpha * x + beta)));
        }
      for (int r = 1; r <= 8; ++r)
        f.map += fmt::format("  ring {}{}: |u-U| {:.4f} |v| {:.4f} |level-plane| {:.5f}{}\n", r,
                             r == 8 ? "+" : "", du[r], dv[r], dl[r], at[r]);
      // The row along the flow nearest the centre, from each shoreline inwards.
      const int jr = n / 2 + 1;
      std::string row;
      for (int i = 1; i <= n; ++i) {
        if (!wet(i, jr) || (wet(i - 6, jr) && wet(i + 6, jr))) continue;
        const size_t c = cell(i, jr);
        const double x = b.xc(i);
        row += fmt::format("  x {:8.2f} depth {:7.3f} u-U {:+.4f} v {:+.4f} level-plane {:+.5f}\n",
                           x, z[c] - b.bed(x, b.xc(jr)), (uv[2 * c] - U) / b.speed(),
                           uv[2 * c + 1] / b.speed(), z[c] - (alpha * x + beta));
      }
      f.map += row;
    }
    {
      // The interior's mean level off the time scheme's plane.
      double off = 0.0, cells = 0.0;
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
          if (!inside(i, j) || !wet(i, j)) continue;
          off += z[cell(i, j)] - (alpha * b.xc(i) + beta);
          cells += 1.0;
        }
      off /= std::max(cells, 1.0);
      f.mean_high = std::max(f.mean_high, off);
      f.mean_low = std::min(f.mean_low, off);
      mean_off.push_back(off);
      if (records) {
        // The water the wet cells hold against what they held at the start: what the dry cells
        // took (the run keeps the bowl's water to round-off), spread over the disc (m).
        double held = 0.0;
        for (int j = 1; j <= n; ++j)
          for (int i = 1; i <= n; ++i)
            if (wet(i, j)) held += (z[cell(i, j)] - b.bed(b.xc(i), b.xc(j))) * b.dx * b.dx;
        if (k == 0) held0 = held;
        std::printf(
            "  record t/T %.3f: interior mean level off the plane %+.4f m, dry cells' water "
            "over the disc %.4f m\n",
            k * dt / b.period, off, (held0 - held) / (kPi * b.a * b.a));
      }
    }
    const double tilt = (sxz - sx * sz / cnt) / (sxx - sx * sx / cnt);
    const double mean = (sz - tilt * sx) / cnt;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i)
        if (inside(i, j) && wet(i, j))
          f.plane_departure =
              std::max(f.plane_departure, std::fabs(z[cell(i, j)] - tilt * b.xc(i) - mean));
    const double u = su / cnt;
    amplitude.push_back(std::sqrt(tilt * tilt + k2 / kGrav * u * u));
  }
  f.level_rms = std::sqrt(sq / std::max(count, 1.0));
  f.level_rms_sym = std::sqrt(sq_sym / std::max(count, 1.0));
  {
    // Its Fourier coefficient at twice the rocking's frequency over each whole period recorded.
    const size_t per = static_cast<size_t>(b.steps_per_period);
    for (size_t k0 = 0; k0 + per < mean_off.size(); k0 += per) {
      double c = 0.0, s = 0.0;
      for (size_t k = k0; k < k0 + per; ++k) {
        const double arg = 2.0 * b.omega() * (b.phase * b.period + k * dt);
        c += mean_off[k] * std::cos(arg);
        s += mean_off[k] * std::sin(arg);
      }
      f.swing.push_back(2.0 * std::hypot(c, s) / per);
    }
  }
  const size_t per = static_cast<size_t>(b.steps_per_period);
  for (size_t k = per; k < amplitude.size(); k += per)
    f.damping_gap =
        std::max(f.damping_gap, std::fabs(amplitude[k] / amplitude[k - per] - b.scheme_factor()));

  const std::string hs = t.file("Hot_Start.h5");
  const auto p = kav::testing::read_stored(hs, "Datasets/Water_Pressure");
  const auto wetf = kav::testing::read_stored(hs, "Datasets/Wet");
  const auto hdry = kav::testing::read_stored(hs, "Datasets/Hdry");
  if (p.found && wetf.found && hdry.found) {
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const size_t c = cell(i, j);
        const double water = wetf.rows.back()[c] > 0.5
                                 ? p.rows.back()[c] / kGrav - b.bed(b.xc(i), b.xc(j))
                                 : hdry.rows.back()[c];
        f.least_water = std::min(f.least_water, water);
        if (wetf.rows.back()[c] <= 0.5) f.kept += water * b.dx * b.dx;
      }
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(
        stderr,
        "usage: bowl_refinement KAV2D [--cells 50,25,12.5] [--steps 40] [--periods 2] "
        "[--cards \"CARD value;CARD value\"] [--map HALF] [--trace X,Y,...] [--one-step PHASE] "
        "[--records] [--shift E] [--fixed-step] [--reference-cells K,...] "
        "[--reference-size D,...]\n");
    return 2;
  }
  const std::string kav2d = argv[1];
  std::vector<double> cells{50.0, 25.0, 12.5};
  int steps = 40;
  int periods = 2;
  double shift = 100.0;
  std::string cards;
  int map_half = 0;
  double phase = -1.0;
  std::vector<double> trace;
  bool records = false;
  bool fixed_step = false;
  std::vector<double> reference_cells, reference_size;
  auto list = [](const std::string& val) {
    std::vector<double> v;
    std::stringstream s(val);
    std::string item;
    while (std::getline(s, item, ',')) v.push_back(std::stod(item));
    return v;
  };
  for (int k = 2; k < argc; k += 2) {
    const std::string opt = argv[k];
    if (opt == "--records" || opt == "--fixed-step") {
      (opt == "--records" ? records : fixed_step) = true;
      --k;
      continue;
    }
    if (k + 1 >= argc) {
      std::fprintf(stderr, "option %s needs a value\n", opt.c_str());
      return 2;
    }
    const std::string val = argv[k + 1];
    if (opt == "--cells") {
      cells = list(val);
    } else if (opt == "--reference-cells") {
      reference_cells = list(val);
    } else if (opt == "--reference-size") {
      reference_size = list(val);
    } else if (opt == "--steps") {
      steps = std::stoi(val);
    } else if (opt == "--periods") {
      periods = std::stoi(val);
    } else if (opt == "--shift") {
      shift = std::stod(val);
    } else if (opt == "--trace") {
      std::stringstream s(val);
      std::string item;
      while (std::getline(s, item, ',')) trace.push_back(std::stod(item));
    } else if (opt == "--one-step") {
      phase = std::stod(val);
    } else if (opt == "--map") {
      map_half = std::stoi(val);
    } else if (opt == "--cards") {
      cards = val;
    } else {
      std::fprintf(stderr, "unknown option %s\n", opt.c_str());
      return 2;
    }
  }
  std::printf(
      "| cells (m) | steps/period | fastest | fastest 3+ inside | current error 3+ inside | "
      "cross-flow | plane dep. (m) | level RMS (m) | damping gap | least water (m) | front pile "
      "(m) "
      "| pile excess (m) | run (s) |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::vector<Figures> all;
  Runs runs;
  for (const double dx : cells) {
    Bowl b;
    b.dx = dx;
    b.periods = periods;
    b.e = shift;
    b.three_levels = cards.find("THREE-LEVEL") != std::string::npos;
    b.steps_per_period =
        fixed_step ? steps : static_cast<int>(std::lround(steps * cells.front() / dx));
    if (phase >= 0.0) {
      b.phase = phase;
      b.nsteps = 1;
    }
    // The references: the same bowl and step on cells K times finer, or of the sizes given.
    std::vector<double> finer;
    for (const double k : reference_cells) finer.push_back(dx / k);
    finer.insert(finer.end(), reference_size.begin(), reference_size.end());
    std::vector<Reference> refs;
    for (const double dxf : finer) {
      Bowl fine = b;
      fine.dx = dxf;
      const int k = fine.n() / b.n();
      if (dxf >= dx || k * b.n() != fine.n() || std::fabs(fine.n() * dxf - b.side) > 1e-6) {
        std::fprintf(stderr, "a reference at %g m cells does not divide the cells of %g m\n", dxf,
                     dx);
        return 2;
      }
      refs.push_back(coarsened(b, fine, runs.of(fine, kav2d, cards)));
    }
    const Runs::Run& own = runs.of(b, kav2d, cards);
    const Figures f = study(b, *own.dir, own.seconds, map_half, trace, records, refs);
    std::printf(
        "| %g | %d | %.3f | %.3f | %.3f | %.4f | %.4f | %.4f | %.4f | %.4g | %.3f | %.3f | %.0f "
        "|\n",
        dx, b.steps_per_period, f.fastest, f.fastest_inside, f.current_error, f.cross_flow,
        f.plane_departure, f.level_rms, f.damping_gap, f.least_water, f.pile, f.pile_excess,
        f.seconds);
    std::printf("  fastest: %s\n  largest current error: %s\n  largest cross-flow: %s\n%s",
                f.fastest_at.c_str(), f.where.c_str(), f.cross_where.c_str(), f.map.c_str());
    for (int side = 0; side < 3; ++side)
      std::printf("  %-9s current error %.3f (%s), cross-flow %.4f (%s)\n",
                  side == 0   ? "front"
                  : side == 1 ? "receding"
                              : "flanks",
                  f.side_error[side], f.side_error_at[side].c_str(), f.side_cross[side],
                  f.side_cross_at[side].c_str());
    std::printf(
        "  interior mean level off the plane %+.4f to %+.4f m; water dry cells keep at the "
        "end %.0f m3\n",
        f.mean_low, f.mean_high, f.kept);
    std::printf(
        "  without the axisymmetric part: current error 3+ inside %.3f, cross-flow %.4f, level "
        "RMS %.4f m\n",
        f.current_error_sym, f.cross_flow_sym, f.level_rms_sym);
    std::printf("  current error by distance from the shoreline (m):");
    for (size_t band = 0; band < kBandEdges.size(); ++band) {
      if (band + 1 < kBandEdges.size()) {
        std::printf(" %g-%g %.3f", kBandEdges[band], kBandEdges[band + 1], f.band_error[band]);
      } else {
        std::printf(" %g+ %.3f\n", kBandEdges[band], f.band_error[band]);
      }
    }
    if (!f.swing.empty()) {
      std::printf("  its amplitude at twice the rocking's frequency, period by period (mm):");
      for (const double a : f.swing) std::printf(" %.1f", 1e3 * a);
      std::printf("\n");
    }
    for (size_t m = 0; m < refs.size(); ++m)
      std::printf(
          "  against the same step on %g m cells (run %.0f s): current error 3+ inside %.3f, "
          "cross-flow %.4f, level RMS %.4f m\n    largest current error: %s\n",
          refs[m].dx, refs[m].seconds, f.against[m].current_error, f.against[m].cross_flow,
          f.against[m].level_rms(), f.against[m].where.c_str());
    for (size_t m = 0; m + 1 < refs.size(); ++m)
      std::printf(
          "  the same step on %g m cells against %g m: current error 3+ inside %.3f, cross-flow "
          "%.4f, level RMS %.4f m\n",
          refs[m].dx, refs.back().dx, f.reference_gap[m].current_error,
          f.reference_gap[m].cross_flow, f.reference_gap[m].level_rms());
    std::fflush(stdout);
    all.push_back(f);
  }
  for (size_t k = 1; k < all.size(); ++k) {
    const double r = std::log(cells[k - 1] / cells[k]);
    auto order = [&](double c, double fine) { return std::log(c / fine) / r; };
    std::printf(
        "order %g -> %g: fastest %.2f, current error 3+ inside %.2f, cross-flow %.2f, level RMS "
        "%.2f, damping gap %.2f\n",
        cells[k - 1], cells[k], order(all[k - 1].fastest, all[k].fastest),
        order(all[k - 1].current_error, all[k].current_error),
        order(all[k - 1].cross_flow, all[k].cross_flow),
        order(all[k - 1].level_rms, all[k].level_rms),
        order(all[k - 1].damping_gap, all[k].damping_gap));
    std::printf(
        "  without the axisymmetric part: current error 3+ inside %.2f, cross-flow %.2f, level "
        "RMS %.2f\n",
        order(all[k - 1].current_error_sym, all[k].current_error_sym),
        order(all[k - 1].cross_flow_sym, all[k].cross_flow_sym),
        order(all[k - 1].level_rms_sym, all[k].level_rms_sym));
    std::printf("  current error by distance from the shoreline:");
    for (size_t band = 0; band < kBandEdges.size(); ++band)
      std::printf(" %g%s m %.2f", kBandEdges[band], band + 1 < kBandEdges.size() ? "" : "+",
                  order(all[k - 1].band_error[band], all[k].band_error[band]));
    std::printf("\n");
    for (size_t m = 0; m < all[k].against.size(); ++m) {
      const Against& c = all[k - 1].against[m];
      const Against& fi = all[k].against[m];
      std::printf(
          "  against the same step on finer cells (reference %zu): current error 3+ inside %.2f, "
          "cross-flow %.2f, level RMS %.2f\n",
          m + 1, order(c.current_error, fi.current_error), order(c.cross_flow, fi.cross_flow),
          order(c.level_rms(), fi.level_rms()));
    }
  }
  return 0;
}
